#pragma once
// The two ways out of a call that has started the terminal kit.  Both
// disarm the door-ending event and end in the kit's LeaveDoor, which throws
// ProgramExit to main; neither returns and neither writes a file.  The
// terminal check offers the first of them to a caller without ANSI.

#include "session/config.h"
#include "session/kit_texts.h"
#include "terminal/terminal.h"

namespace vorda {

// The normal way out: the seasonal greeting (23 to 25 December, by the
// calendar at this moment), the farewell, "Returning you to " + bbsName.
[[noreturn]] void QuitToBBS(Terminal& term, const DoorConfig& config);

// A caller whose graphics code is neither "1" nor "2" is warned and may
// leave ("L": QuitToBBS) or continue ("C": returns).
void checkTerminal(Terminal& term, const DoorConfig& config, const GraphicsCode& graphics);

// The quiet way out after a lost carrier or any other end the kit decided.
[[noreturn]] void ExitAfterCarrierLoss(Terminal& term);

}  // namespace vorda
