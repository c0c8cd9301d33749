#pragma once
// One call of the door, from the configuration to the way out: the
// configuration, the terminal kit, the door-ending event and its handler,
// the terminal check, the week's files, then the admission and the menu.

#include <vector>

#include "platform/platform.h"
#include "platform/real_platform.h"
#include "session/config.h"
#include "session/startup.h"

namespace vorda {

// Runs the call on a platform with its configuration (read by readConfig
// from start.configPath): the tests run it on the fake platform, main on the
// real one.  Never returns: every end throws ProgramExit from the kit's
// LeaveDoor, and main alone catches it.
[[noreturn]] void RunCall(Platform& platform, const StartupResult& start, const DoorConfig& config);

// A caller is on a line when the drop file says so (a port other than "0",
// or a transport it names) or the command line names a transport; and a
// drop file of port "0" that names none is a caller on standard I/O unless
// the command line says --local.  Only without a drop file, or with
// --local, is the session local.
bool CallerIsRemote(const StartupResult& startup);

// True when standard error reaches the sysop and never the caller.  In a
// local session it is the sysop's own terminal (or wherever he sent it);
// with a caller it must be none of the caller's possible descriptors:
// standard input and output, the sockets named, and the door's
// controlling terminal (standard-I/O BBS software makes it the caller's).
bool StandardErrorIsTheSysops(bool local, const std::vector<int>& socketFds);

// Where the messages before the kit starts go for this call: the log file
// (or the system log), and standard error when StandardErrorIsTheSysops.
StartupReport StartupReportFor(const StartupResult& startup);

// The caller's transport for the real platform: the command line's choice
// first, then the drop file's; a remote caller with neither is on standard
// I/O.  Local mode has none.
TransportChoice ChooseTransport(const StartupResult& startup);

// The kit's settings for the call (BuildKitSettings): a remote caller whose
// drop file gave the port "0" (DOOR.SYS "COM0:STDIO", or a transport from
// the command line) still gets a port, so that the kit uses the line.
KitSettings CallKitSettings(const StartupResult& startup);

}  // namespace vorda
