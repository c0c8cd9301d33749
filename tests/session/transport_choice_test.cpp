// Which line the real platform opens for the caller, and the port the kit
// is given for it.

#include <gtest/gtest.h>

#include "session/door.h"

namespace vorda {
namespace {

using Kind = TransportChoice::Kind;

// One row of the precedence table: options is what the command line asks for, commPort and named
// are what the drop file says, and the remaining fields are the expected choice.
struct ChoiceCase {
  const char* what;
  CommandLineOptions options;
  std::string commPort;
  DropTransport named;
  Kind kind;
  // Compared only when kind is Socket; elsewhere -1 is a filler.
  int socketFd;
  // Compared in every row, so it must be empty for the kinds that have no address: None, Stdio and
  // Socket.
  std::string address;
};

// Only the drop file's kind and --local are set here. Any kind other than Local makes the caller
// remote, and --local overrules that, so even the row marked local is remote without the option.
TEST(ChooseTransport, APortZeroDropFileIsACallerOnStandardIoUnlessLocal) {
  struct Case {
    const char* what;
    DropFileKind kind;
    bool local;  // --local
    bool remote;
  } cases[] = {
      {"no drop file", DropFileKind::Local, false, false},
      {"DOOR.SYS COM0:", DropFileKind::DoorSys, false, true},
      {"DOOR.SYS COM0: with --local", DropFileKind::DoorSys, true, false},
      {"INFO.BBS marked local", DropFileKind::InfoBbs, false, true},
      {"--local without a drop file", DropFileKind::Local, true, false},
  };
  for (const Case& c : cases) {
    StartupResult start;
    start.session.dropFileKind = c.kind;
    start.options.local = c.local;
    const TransportChoice choice = ChooseTransport(start);
    // CallerIsRemote, ChooseTransport and CallKitSettings are each asked about the same start and
    // must agree. If they drifted apart, a caller could have a line open while the kit, given port
    // 0, ran a local session.
    EXPECT_EQ(CallerIsRemote(start), c.remote) << c.what;
    EXPECT_EQ(choice.kind, c.remote ? Kind::Stdio : Kind::None) << c.what;
    EXPECT_EQ(choice.localMode, !c.remote) << c.what;  // the sysop's console only in local mode
    EXPECT_EQ(CallKitSettings(start).port, c.remote ? 1 : 0) << c.what;
  }
}

TEST(ChooseTransport, CommandLineFirstThenDropFileThenStandardIo) {
  CommandLineOptions stdio, socket, connect4, connect6, unixSocket, device;
  stdio.transport = TransportOption::Stdio;
  socket.transport = TransportOption::Socket;
  socket.socketFd = 7;
  connect4.transport = connect6.transport = TransportOption::Connect;
  connect4.connectHost = "127.0.0.1";
  // The address is host and port joined by a colon. An IPv6 host has colons of its own, so it is
  // put in brackets to show where the port begins: [::1]:2323.
  connect6.connectHost = "::1";
  connect4.connectPort = connect6.connectPort = 2323;
  unixSocket.transport = TransportOption::Unix;
  unixSocket.unixPath = "/run/bbs/node1";
  device.transport = TransportOption::Device;
  device.devicePath = "/dev/ttyUSB0";

  // The first source that names a line wins. --socket 7 beats the drop file's socket 4; without an
  // option, the drop file's socket 5 is used; with neither, port "2" alone still means a caller,
  // on standard input and output. A HANDLE in the drop file is opened as a socket too.
  const ChoiceCase cases[] = {
      {"local", {}, "0", {}, Kind::None, -1, ""},
      {"--stdio on a local drop file", stdio, "0", {}, Kind::Stdio, -1, ""},
      {"--socket over the drop file's", socket, "1", {DropTransportKind::Socket, 4}, Kind::Socket, 7, ""},
      {"--connect", connect4, "0", {}, Kind::Connect, -1, "127.0.0.1:2323"},
      {"--connect to IPv6", connect6, "0", {}, Kind::Connect, -1, "[::1]:2323"},
      {"--unix", unixSocket, "0", {}, Kind::Unix, -1, "/run/bbs/node1"},
      {"--device", device, "2", {}, Kind::Device, -1, "/dev/ttyUSB0"},
      {"COM0:SOCKET5", {}, "0", {DropTransportKind::Socket, 5}, Kind::Socket, 5, ""},
      {"COM0:HANDLE6", {}, "0", {DropTransportKind::Handle, 6}, Kind::Socket, 6, ""},
      {"COM0:STDIO", {}, "0", {DropTransportKind::Stdio, -1}, Kind::Stdio, -1, ""},
      {"a port alone", {}, "2", {}, Kind::Stdio, -1, ""},
  };
  for (const ChoiceCase& c : cases) {
    StartupResult start;
    start.options = c.options;
    start.session.commPort = c.commPort;
    start.session.transport = c.named;
    const TransportChoice choice = ChooseTransport(start);
    EXPECT_EQ(choice.kind, c.kind) << c.what;
    // Local mode and having no line are the same thing: each kind other than None must leave
    // localMode off.
    EXPECT_EQ(choice.localMode, c.kind == Kind::None) << c.what;
    EXPECT_EQ(choice.address, c.address) << c.what;
    if (c.kind == Kind::Socket) { EXPECT_EQ(choice.socketFd, c.socketFd) << c.what; }
  }
}

// These options do not pick the line but must travel with the choice. The tables above do not look
// at them, so one lost in ChooseTransport would show only here.
TEST(ChooseTransport, CarriesTheLineOptions) {
  StartupResult start;
  start.options.transport = TransportOption::Socket;
  start.options.socketFd = 3;
  start.options.telnet = true;
  start.options.utf8 = true;
  start.options.consoleTty = "/dev/pts/9";
  const TransportChoice choice = ChooseTransport(start);
  EXPECT_TRUE(choice.telnet);
  EXPECT_TRUE(choice.utf8);
  EXPECT_EQ(choice.consoleTty, "/dev/pts/9");
}

TEST(CallKitSettings, ARemoteCallerAlwaysHasAPort) {
  // Port 0 is left for the row where nothing points to a line. Otherwise the port text is rounded
  // and raised to at least 1: "0.6" rounds to 1, while "0.4" and "COM" both come to 0 and are
  // raised, because their text is not "0". A port above 0 is kept even when an option chooses
  // another line, as with "3" and a socket.
  struct Case {
    std::string commPort;
    DropTransport named;
    TransportOption option;
    int port;
  };
  const Case cases[] = {
      {"0", {}, TransportOption::None, 0},
      {"0", {DropTransportKind::Stdio, -1}, TransportOption::None, 1},
      {"0", {}, TransportOption::Stdio, 1},
      {"2", {}, TransportOption::None, 2},
      {"3", {}, TransportOption::Socket, 3},
      // The port is a whole number, rounded: a caller on a line is never
      // served as a local session.
      {"0.6", {}, TransportOption::None, 1},
      {"0.4", {}, TransportOption::None, 1},
      {" 2", {}, TransportOption::None, 2},
      {"COM", {}, TransportOption::None, 1},
  };
  for (const Case& c : cases) {
    // The drop file's kind keeps its default in every row, so a remote caller here follows from
    // the port text, the named transport or the option alone.
    StartupResult start;
    start.session.commPort = c.commPort;
    start.session.transport = c.named;
    start.options.transport = c.option;
    EXPECT_EQ(CallKitSettings(start).port, c.port) << c.commPort;
  }
}

}  // namespace
}  // namespace vorda
