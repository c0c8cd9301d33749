#include "platform/real_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/real_signals.h"
#include "platform/real_telnet_line.h"
#include "platform/real_terminal_console.h"
#include "platform/real_transports.h"
#include "platform/real_utf8_line.h"

namespace vorda {

namespace {

bool allDigits(const std::string& s) {
  return !s.empty() && s.size() < 6 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool sameTerminal(dev_t rdev, int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev;
}

// True when the terminal at `path` is one the caller uses: one of the
// caller's descriptors, or (on standard I/O) the door's controlling
// terminal, which BBS software makes the caller's pseudo-terminal.
bool isCallersTerminal(const std::string& path, const std::vector<int>& callerFds, bool stdio) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  for (int fd : callerFds)
    if (sameTerminal(st.st_rdev, fd)) return true;
  if (stdio) {
    if (st.st_rdev == makedev(5, 0)) return true;  // /dev/tty itself
    int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    bool same = sameTerminal(st.st_rdev, tty);
    if (tty >= 0) ::close(tty);
    if (same) return true;
  }
  return false;
}

std::unique_ptr<RealLine> openLine(const TransportChoice& choice, std::vector<int>& callerFds,
                                   std::string& error) {
  using Kind = TransportChoice::Kind;
  // What can be known before anything is opened refuses the line here.
  if (checkTransport(choice, error) != TransportCheck::Usable) return nullptr;
  int fd = -1;
  switch (choice.kind) {
    case Kind::None:
      return nullptr;
    case Kind::Stdio: {
      callerFds = {STDIN_FILENO, STDOUT_FILENO};
      return std::make_unique<StreamLine>(STDIN_FILENO, STDOUT_FILENO, false, true);
    }
    case Kind::Socket:
      fd = choice.socketFd;
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);  // the sysop's shell never gets the caller
      break;
    case Kind::Connect:
      fd = connectTcp(choice.address, error);
      break;
    case Kind::Unix:
      fd = connectUnix(choice.address, error);
      break;
    case Kind::Device: {
      std::string path = allDigits(choice.address) ? serialDeviceForPort(std::stoi(choice.address)) : choice.address;
      if (path.empty()) {
        error = "no serial device named";
        return nullptr;
      }
      auto line = SerialLine::open(path, error);
      if (line) callerFds = {line->pollFd()};
      return line;
    }
  }
  if (fd < 0) return nullptr;
  callerFds = {fd};
  if (choice.telnet) return std::make_unique<TelnetLine>(fd, true);
  return std::make_unique<StreamLine>(fd, fd, true);
}

}  // namespace

TransportCheck checkTransport(const TransportChoice& choice, std::string& error) {
  using Kind = TransportChoice::Kind;
  if (choice.telnet && (choice.kind == Kind::Stdio || choice.kind == Kind::Device)) {
    error = choice.kind == Kind::Stdio
                ? "telnet is spoken only on a socket: on standard I/O the BBS already speaks it"
                : "telnet is spoken only on a socket, not on a serial device";
    return TransportCheck::Refused;
  }
  switch (choice.kind) {
    case Kind::None:
      return TransportCheck::Usable;
    case Kind::Stdio: {
      struct stat st {};
      if (::fstat(STDIN_FILENO, &st) != 0 || ::fstat(STDOUT_FILENO, &st) != 0) {
        error = "standard input or output is not open, so it cannot be the caller's line";
        return TransportCheck::Refused;
      }
      return TransportCheck::Usable;
    }
    case Kind::Socket:
      if (validateStreamSocket(choice.socketFd, error)) return TransportCheck::Usable;
      // A descriptor that is simply not open may be one the BBS opens for
      // the door at a call; a negative one never is.
      return choice.socketFd >= 0 && ::fcntl(choice.socketFd, F_GETFD) < 0 && errno == EBADF
                 ? TransportCheck::NotOpenHere
                 : TransportCheck::Refused;
    case Kind::Connect:
      return connectAddressWellFormed(choice.address, error) ? TransportCheck::Usable : TransportCheck::Refused;
    case Kind::Unix:
      return unixSocketPathWellFormed(choice.address, error) ? TransportCheck::Usable : TransportCheck::Refused;
    case Kind::Device:
      if (!choice.address.empty()) return TransportCheck::Usable;
      error = "no serial device named";
      return TransportCheck::Refused;
  }
  return TransportCheck::Usable;
}

std::unique_ptr<RealPlatform> RealPlatform::open(const TransportChoice& choice, std::string& error) {
  signals::installOnce();
  std::unique_ptr<RealPlatform> p(new RealPlatform());

  std::vector<int> callerFds;
  p->line_ = openLine(choice, callerFds, error);
  if (!p->line_ && choice.kind != TransportChoice::Kind::None) return nullptr;
  if (p->line_ && choice.utf8) p->line_ = std::make_unique<Utf8Line>(std::move(p->line_));
  if (p->line_) p->line_->useClock(p->clock_);

  const bool stdio = choice.kind == TransportChoice::Kind::Stdio;
  std::string tty;
  if (!choice.consoleTty.empty()) {
    if (isCallersTerminal(choice.consoleTty, callerFds, stdio))
      p->consoleProblem_ = "the console terminal " + choice.consoleTty +
                           " is the caller's; the sysop's console stays headless";
    else
      tty = choice.consoleTty;
  } else if (choice.localMode && choice.localTerminal && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    if (const char* name = ::ttyname(STDIN_FILENO)) tty = name;
  }
  if (!tty.empty()) {
    std::string why;
    p->console_ = TerminalConsole::open(tty, why);
    if (!p->console_) p->consoleProblem_ = why + "; the sysop's console stays headless";
  }
  if (!p->console_) p->console_ = std::make_unique<HeadlessConsole>(standardErrorIsFreeOf(callerFds, stdio));
  if (!p->consoleProblem_.empty()) p->console_->note(p->consoleProblem_);

  Line& line = p->line_ ? static_cast<Line&>(*p->line_) : static_cast<Line&>(p->noLine_);
  p->waiter_ = std::make_unique<RealWaiter>(p->clock_, *p->console_, line, p->line_.get());
  p->platform_.reset(new Platform{p->clock_, p->calendar_, *p->console_, line, *p->waiter_});
  return p;
}

RealPlatform::~RealPlatform() {
  platform_.reset();
  waiter_.reset();
  console_.reset();  // the sysop's terminal back to its own mode
  if (line_) line_->close();
}

}  // namespace vorda
