#pragma once
// One call of the door, from the configuration to the way out: the
// configuration, the terminal kit, the door-ending event and its handler,
// the terminal check, the week's files, then the admission and the menu.

#include <iosfwd>
#include <string>

#include "platform/platform.h"
#include "records/dates.h"
#include "terminal/kit_settings.h"

namespace vorda {

struct StartupResult;

// What start-up hands to the call.
struct CallStart {
  KitSettings kit;         // complete, with the status banner's labels written
  std::string userName;    // in its ProperName form
  CallDates dates;         // Today, Weekday, WeekStart, fixed for the call
  std::string configPath;  // "VORDA.CFG" unless the command line named another
};

// Runs the call on a platform.  Returns 0 when the configuration cannot be
// used (the reason goes to `sysop`, nothing to the caller); every other end
// throws ProgramExit from the kit's LeaveDoor.
int RunCall(Platform& platform, const CallStart& start, std::ostream& sysop);

// Builds the real platform for the caller's transport and runs the call;
// returns the exit code.
int RunDoor(const StartupResult& startup);

}  // namespace vorda
