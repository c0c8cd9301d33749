#include "platform/real_transports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/real_line.h"
#include "platform/real_platform.h"
#include "platform/real_signals.h"
#include "real_test_support.h"

namespace vorda {
namespace {

using test::readAvailable;
using test::writeAll;

// A BBS listening for its door to connect back.
struct Listener {
  int fd = -1;
  int port = 0;
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
  int accept() { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
};

Listener tcpListener() {
  Listener l;
  l.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(l.fd, 1);
  socklen_t len = sizeof a;
  ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&a), &len);
  l.port = ntohs(a.sin_port);
  return l;
}

// The same on the IPv6 loopback only; fd -1 where the machine has none.
Listener tcp6Listener() {
  Listener l;
  l.fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int only = 1;
  ::setsockopt(l.fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  if (l.fd < 0 || ::bind(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (l.fd >= 0) ::close(l.fd);
    l.fd = -1;
    return l;
  }
  ::listen(l.fd, 1);
  socklen_t len = sizeof a;
  ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&a), &len);
  l.port = ntohs(a.sin6_port);
  return l;
}

std::string tempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorda-XXXXXX").string();
  return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// The door's line and the BBS's end exchange bytes.
void expectConversation(int doorFd, int bbsFd) {
  StreamLine line(doorFd, doorFd, true);
  line.send("hello\xff");
  line.flush();
  EXPECT_EQ(readAvailable(bbsFd), "hello\xff");
  writeAll(bbsFd, "k");
  usleep(20000);
  EXPECT_EQ(line.readChar(), 'k');
}

TEST(ConnectBack, TcpOnLoopback) {
  signals::install(false);
  Listener bbs = tcpListener();
  Listener bbs6 = tcp6Listener();
  // "localhost" reaches a BBS on either loopback: its IPv4 one is tried first.
  struct {
    std::string host;
    Listener* at;
  } cases[] = {{"127.0.0.1", &bbs}, {"localhost", &bbs}, {"LocalHost", &bbs}, {"[::1]", &bbs6}, {"localhost", &bbs6}};
  for (const auto& c : cases) {
    if (c.at->fd < 0) continue;  // no IPv6 here
    std::string error;
    int fd = connectTcp(c.host + ":" + std::to_string(c.at->port), error);
    ASSERT_GE(fd, 0) << c.host << ": " << error;
    int peer = c.at->accept();
    expectConversation(fd, peer);
    ::close(peer);
  }
}

TEST(ConnectBack, UnixSocketPath) {
  signals::install(false);
  std::string dir = tempDir();
  std::string path = dir + "/node1.sock";
  Listener bbs;
  bbs.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(::bind(bbs.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::listen(bbs.fd, 1);

  std::string error;
  int fd = connectUnix(path, error);
  ASSERT_GE(fd, 0) << error;
  int peer = bbs.accept();
  expectConversation(fd, peer);
  ::close(peer);
  std::filesystem::remove_all(dir);
}

TEST(ConnectBack, FailuresSaySo) {
  signals::install(false);
  int port;
  {
    Listener gone = tcpListener();
    port = gone.port;
  }
  struct {
    std::string target;
    const char* says;
  } tcp[] = {
      {"127.0.0.1:" + std::to_string(port), "refused"},
      {"127.0.0.1", "HOST:PORT"},
      {":23", "HOST:PORT"},
      {"127.0.0.1:telnet", "HOST:PORT"},
      {"bbs.example:23", "\"bbs.example\" is not an address of this machine"},
  };
  for (const auto& c : tcp) {
    std::string error;
    EXPECT_EQ(connectTcp(c.target, error), -1) << c.target;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(connectUnix("/nonexistent/vorda.sock", error), -1);
  EXPECT_NE(error.find("/nonexistent/vorda.sock"), std::string::npos) << error;
  EXPECT_EQ(connectUnix(std::string(200, 'x'), error), -1);
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

TEST(SocketValidation, OnlyAnOpenStreamSocketIsTaken) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int closed = 999;
  ::close(closed);
  int dgram = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  int file = ::open("/dev/null", O_RDONLY);
  int stream[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, stream), 0);

  struct {
    int fd;
    bool ok;
    const char* says;
  } cases[] = {
      {pipeFds[0], false, "a pipe, not a socket"},
      {closed, false, "not open"},
      {-1, false, "not open"},
      {dgram, false, "not a stream socket"},
      {file, false, "a character device, not a socket"},
      {stream[0], true, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(validateStreamSocket(c.fd, error), c.ok) << c.fd;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    if (!c.ok) { EXPECT_NE(error.find("descriptor " + std::to_string(c.fd)), std::string::npos) << error; }
  }
  for (int fd : {pipeFds[0], pipeFds[1], dgram, file, stream[0], stream[1]}) ::close(fd);
}

// The factory, in a scratch directory so that notes land in its log file.
class RealPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signals::install(false);
    dir = tempDir();
    old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::filesystem::path old;
};

TEST_F(RealPlatformTest, SocketTransportGivesALineAndAHeadlessConsole) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  TransportChoice choice;
  choice.kind = TransportChoice::Kind::Socket;
  choice.socketFd = fds[0];
  choice.utf8 = true;
  std::string error;
  auto real = RealPlatform::open(choice, error);
  ASSERT_TRUE(real) << error;
  Platform& p = real->platform();
  EXPECT_TRUE(p.line.open());
  EXPECT_FALSE(p.console.interactive());
  EXPECT_EQ(::fcntl(fds[0], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "the sysop's shell never inherits the caller";
  p.line.send("\xc4");
  p.line.flush();
  EXPECT_EQ(readAvailable(fds[1]), "\xe2\x94\x80") << "--utf8 translates at the line";
  real.reset();
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1) << "the handed-over socket is closed at the end";
  ::close(fds[1]);
}

TEST_F(RealPlatformTest, LocalModeWithoutATerminalIsHeadlessWithNoLine) {
  TransportChoice choice;
  choice.localMode = true;
  std::string error;
  auto real = RealPlatform::open(choice, error);
  ASSERT_TRUE(real) << error;
  EXPECT_FALSE(real->platform().line.open());
  EXPECT_EQ(real->line(), nullptr);
}

// Each is refused by open(), and checkTransport (what --check runs) says
// the same before anything is opened, as far as it can know.
TEST_F(RealPlatformTest, TransportsThatCannotBeHadAreErrors) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  using Kind = TransportChoice::Kind;
  using Check = TransportCheck;
  struct {
    Kind kind;
    int fd;
    std::string address;
    bool telnet;
    const char* says;
    Check checked;
  } cases[] = {
      {Kind::Socket, pipeFds[0], "", false, "a pipe, not a socket", Check::Refused},
      {Kind::Socket, -1, "", false, "(descriptor -1) is not open", Check::Refused},
      // Not open here; a BBS may hand it to the door at a call.
      {Kind::Socket, 1000, "", false, "(descriptor 1000) is not open", Check::NotOpenHere},
      {Kind::Stdio, -1, "", true, "telnet is spoken only on a socket", Check::Refused},
      {Kind::Device, -1, "/dev/null", true, "telnet is spoken only on a socket", Check::Refused},
      {Kind::Device, -1, "/dev/null", false, "is not a serial device", Check::Usable},  // found only by opening it
      {Kind::Connect, -1, "nowhere", false, "HOST:PORT", Check::Refused},
      {Kind::Connect, -1, "example.com:23", false, "is not an address of this machine", Check::Refused},
      {Kind::Unix, -1, "", false, "empty", Check::Refused},
      {Kind::Unix, -1, std::string(200, 'x'), false, "too long", Check::Refused},
  };
  for (const auto& c : cases) {
    TransportChoice choice;
    choice.kind = c.kind;
    choice.socketFd = c.fd;
    choice.address = c.address;
    choice.telnet = c.telnet;
    std::string error, checkError;
    EXPECT_FALSE(RealPlatform::open(choice, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(checkTransport(choice, checkError), c.checked) << c.says;
    if (c.checked != Check::Usable) {
      EXPECT_EQ(checkError, error);
    }
  }
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST_F(RealPlatformTest, TheCallersTerminalIsNeverTakenForTheConsole) {
  auto pty = test::Connection::pseudoTerminal();
  char name[64];
  ASSERT_EQ(::ttyname_r(pty.door, name, sizeof name), 0);
  // The caller is on a serial device that is this very terminal.
  TransportChoice choice;
  choice.kind = TransportChoice::Kind::Device;
  choice.address = name;
  choice.consoleTty = name;
  std::string error;
  auto real = RealPlatform::open(choice, error);
  ASSERT_TRUE(real) << error;
  EXPECT_FALSE(real->platform().console.interactive());
  EXPECT_NE(real->consoleProblem().find("is the caller's"), std::string::npos) << real->consoleProblem();
  real.reset();
  std::string logged;
  if (FILE* f = std::fopen("vorda.log", "r")) {
    char buf[512];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    logged.assign(buf, n);
    std::fclose(f);
  }
  EXPECT_NE(logged.find("is the caller's"), std::string::npos) << "the reason is noted in the log";

  // On standard I/O the door's controlling terminal is the caller's too.
  TransportChoice stdio;
  stdio.kind = TransportChoice::Kind::Stdio;
  stdio.consoleTty = "/dev/tty";
  real = RealPlatform::open(stdio, error);
  ASSERT_TRUE(real) << error;
  EXPECT_NE(real->consoleProblem().find("is the caller's"), std::string::npos) << real->consoleProblem();
}

}  // namespace
}  // namespace vorda
