#pragma once
// Waiting without spinning: where the DOS door polls in a loop, the door
// sleeps here until something can change what the wait does.

#include <cstdint>
#include <limits>

namespace vorda {

class Waiter {
 public:
  static constexpr uint64_t kForever = std::numeric_limits<uint64_t>::max();

  virtual ~Waiter() = default;

  // Returns when a byte (or a hang-up) may be waiting on the caller's line,
  // a key on the console, a termination signal has arrived, or the clock
  // has reached `untilTick` (on Clock::now()), whichever comes first.  May
  // return early; callers re-check their conditions and wait again.
  virtual void waitUntil(uint64_t untilTick) = 0;

  // True once SIGTERM or SIGHUP has arrived: the call must end at once,
  // through the lost-carrier path, whatever the door is waiting for.
  virtual bool terminationRequested() { return false; }
};

}  // namespace vorda
