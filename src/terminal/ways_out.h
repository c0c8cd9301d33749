#pragma once
// The ways out of the door.  The operations that do not return (LeaveDoor,
// TimeExpired, QuitToBBS, ExitAfterCarrierLoss) throw one of these; neither
// derives from std::exception, so no ordinary catch swallows them.
// Destructors restore the terminal and close the line on the way.

namespace vorda {

// The door-ending event: LeaveDoor raises it while the session has armed
// it; the session catches it on the same thread and runs its handler.
struct DoorEndingEvent {};

// The end of the program, carried to main, which returns the exit code.
struct ProgramExit {
  int code = 0;
};

}  // namespace vorda
