#pragma once
// One call of the door, from the configuration to the way out: the
// configuration, the terminal kit, the door-ending event and its handler,
// the terminal check, the week's files, then the admission and the menu.

#include <iosfwd>

#include "platform/platform.h"
#include "platform/real_platform.h"
#include "session/startup.h"

namespace vorda {

// Runs the call on a platform.  Returns 0 when the configuration cannot be
// used (the reason goes to `sysop`, nothing to the caller); every other end
// throws ProgramExit from the kit's LeaveDoor.
int RunCall(Platform& platform, const StartupResult& start, std::ostream& sysop);

// Builds the real platform for the caller's transport and runs the call;
// returns the exit code.  A configuration or a transport that cannot be used
// is reported on standard error before the sysop's terminal is taken over.
int RunDoor(const StartupResult& startup);

// A caller is on a line when the drop file says so (a port other than "0",
// or a transport it names) or the command line names a transport.
bool CallerIsRemote(const StartupResult& startup);

// The caller's transport for the real platform: the command line's choice
// first, then the drop file's; a remote caller with neither is on standard
// I/O.  Local mode has none.
TransportChoice ChooseTransport(const StartupResult& startup);

// The kit's settings for the call: a remote caller whose drop file gave the
// port "0" (DOOR.SYS "COM0:STDIO", or a transport from the command line)
// still gets a port, so that the kit uses the line.
KitSettings CallKitSettings(const StartupResult& startup);

}  // namespace vorda
