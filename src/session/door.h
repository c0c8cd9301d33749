#pragma once
// One call of the door, from the configuration to the way out: the
// configuration, the terminal kit, the door-ending event and its handler,
// the terminal check, the week's files, then the admission and the menu.

#include <iosfwd>

#include "platform/platform.h"
#include "session/startup.h"

namespace vorda {

// Runs the call on a platform.  Returns 0 when the configuration cannot be
// used (the reason goes to `sysop`, nothing to the caller); every other end
// throws ProgramExit from the kit's LeaveDoor.
int RunCall(Platform& platform, const StartupResult& start, std::ostream& sysop);

// Builds the real platform for the caller's transport and runs the call;
// returns the exit code.
int RunDoor(const StartupResult& startup);

}  // namespace vorda
