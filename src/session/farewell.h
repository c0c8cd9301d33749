#pragma once
// The two ways out of a call that has started the terminal kit.  Both
// disarm the door-ending event and end in the kit's LeaveDoor, which throws
// ProgramExit to main; neither returns and neither writes a file.

#include "session/config.h"
#include "terminal/terminal.h"

namespace vorda {

// The normal way out: the seasonal greeting (23 to 25 December, by the
// calendar at this moment), the farewell, "Returning you to " + bbsName.
[[noreturn]] void QuitToBBS(Terminal& term, const DoorConfig& config);

// The quiet way out after a lost carrier or any other end the kit decided.
[[noreturn]] void ExitAfterCarrierLoss(Terminal& term);

}  // namespace vorda
