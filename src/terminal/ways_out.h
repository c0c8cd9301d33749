#pragma once
// The ways out of the door.  The operations that do not return (LeaveDoor,
// TimeExpired, QuitToBBS, ExitAfterCarrierLoss) throw one of these; neither
// derives from std::exception, so no ordinary catch swallows them.
// Destructors restore the terminal and close the line on the way.

#include <cstdint>

namespace vorda {

// The door-ending event: LeaveDoor raises it while the session has armed
// it; the session catches it on the same thread and runs its handler.
struct DoorEndingEvent {};

// The end of the program, carried to main, which returns the exit code.
struct ProgramExit {
  int code = 0;
};

// CarrierLost, as the game in progress holds it (a 16-bit signed number):
// 0 while the line is up; the carrier-loss handler sets 20 before it ends
// the game.  The game and the end of the turn take any value above 10 to
// mean that the caller is gone.
enum class CarrierLoss : int16_t { None = 0, Detected = 20 };
inline constexpr int16_t kCarrierGoneAbove = 10;
constexpr bool CallerGone(CarrierLoss carrierLost) { return int16_t(carrierLost) > kCarrierGoneAbove; }

}  // namespace vorda
