#pragma once
// The real platform: one object owning the clock, the calendar, the sysop's
// console, the caller's line and the waiter, built from a plain description
// of the transport.
//
// How the session maps its inputs onto TransportChoice:
// - Local mode (no drop file, or a drop file whose port is "0" and that
//   names no transport): kind None, localMode true.  The console is then the
//   terminal the door runs in when standard input and output are a
//   terminal, else the door is headless.
// - A transport named by the command line or by the drop file makes the
//   session remote, whatever the drop file's port digit says:
//     --stdio, DOOR.SYS "COM0:STDIO"                     -> Stdio
//     --socket=FD, DOOR.SYS "COM0:SOCKET<n>" or
//       "COM0:HANDLE<n>", DOOR32.SYS comm type 2 with
//       line 2 the handle                                -> Socket, socketFd
//     --connect=HOST:PORT                                -> Connect, address
//     --unix=PATH                                        -> Unix, address
//     --device=PATH, or --device=N (a port number alone
//       means /dev/ttyS<N-1>)                            -> Device, address
//     a remote session that names no transport           -> Stdio (the
//       default)
// - --telnet (or DOOR32.SYS comm type 2 when the door is asked to speak
//   telnet) sets `telnet`; it is refused on standard I/O and on a serial
//   device, where the BBS (or the modem) already carries plain bytes.
// - --utf8 sets `utf8`: the caller's terminal is UTF-8.
// - --console=TTY sets `consoleTty`: the sysop's console on that terminal
//   (in a remote session the door is otherwise headless).  A terminal that
//   is the caller's (or, on standard I/O, the door's controlling terminal)
//   is never taken; the door then runs headless and notes why.
//
// A transport that cannot be opened is an error (`error` says why, in
// words for the sysop); a console that cannot be had is not: the door runs
// headless and the reason goes to the console's note (the log file).

#include <memory>
#include <string>

#include "platform/line.h"
#include "platform/platform.h"
#include "platform/real_clock.h"
#include "platform/real_console.h"
#include "platform/real_line.h"
#include "platform/real_serial_line.h"
#include "platform/real_waiter.h"

namespace vorda {

struct TransportChoice {
  enum class Kind { None, Stdio, Socket, Connect, Unix, Device };
  Kind kind = Kind::None;
  int socketFd = -1;    // Socket: the descriptor handed over by the BBS
  std::string address;  // Connect: "HOST:PORT"; Unix: the socket's path; Device: the device
  bool telnet = false;  // speak telnet on the socket
  bool utf8 = false;    // the caller's terminal is UTF-8
  std::string consoleTty;     // the sysop's console on this terminal
  bool localTerminal = true;  // local mode: the console is the door's own terminal, if any
  bool localMode = false;     // no caller: the sysop plays at the console
};

// What can be known of the caller's transport before anything is opened or
// connected: the rule that telnet is spoken only on a socket, standard I/O
// open, an inherited descriptor open and a stream socket, a connect-back
// address well formed.  RealPlatform::open refuses a line on the same
// grounds, with the same reason in `error`.
enum class TransportCheck {
  Usable,       // as far as can be known without opening it
  NotOpenHere,  // the inherited descriptor is not open in this process (a BBS opens it for a call)
  Refused,      // the door would refuse it
};
TransportCheck checkTransport(const TransportChoice& choice, std::string& error);

class RealPlatform {
 public:
  // Opens everything; nothing, with the reason in `error`, when the
  // caller's transport cannot be had.  Installs the signal handlers.
  static std::unique_ptr<RealPlatform> open(const TransportChoice& choice, std::string& error);
  ~RealPlatform();
  RealPlatform(const RealPlatform&) = delete;
  RealPlatform& operator=(const RealPlatform&) = delete;

  Platform& platform() { return *platform_; }
  RealClock& clock() { return clock_; }
  RealWaiter& waiter() { return *waiter_; }
  RealConsole& console() { return *console_; }
  // The caller's line, or null in a local session.
  RealLine* line() { return line_.get(); }
  // Why the console is headless although a terminal was asked for ("" if
  // it is not).
  const std::string& consoleProblem() const { return consoleProblem_; }

 private:
  RealPlatform() = default;

  RealClock clock_;
  RealCalendar calendar_;
  NoLine noLine_;
  std::unique_ptr<RealLine> line_;
  std::unique_ptr<RealConsole> console_;
  std::unique_ptr<RealWaiter> waiter_;
  std::unique_ptr<Platform> platform_;
  std::string consoleProblem_;
};

}  // namespace vorda
