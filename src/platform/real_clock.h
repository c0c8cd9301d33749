#pragma once
// The real clock and calendar.

#include <chrono>
#include <cstdint>

#include "platform/calendar.h"
#include "platform/clock.h"

namespace vorda {

// Ticks of 1/18.2065 second: the local time of day at construction, in
// ticks, plus the ticks counted since on the monotonic clock.  Setting the
// wall clock while the door runs moves nothing.
class RealClock final : public Clock {
 public:
  using Steady = std::chrono::steady_clock;

  RealClock();
  // A clock that starts at `startTick` now (for tests and benchmarks).
  explicit RealClock(uint64_t startTick);

  // Within a pass, the reading taken when it began.
  uint64_t now() override { return inPass_ ? passTick_ : readNow(); }
  void beginPass() override {
    passTick_ = readNow();
    inPass_ = true;
  }
  void endPass() override { inPass_ = false; }
  uint64_t read() override { return readNow(); }
  // The same, for a const clock.
  uint64_t readNow() const;

  // The moment on the monotonic clock at which `tick` begins; a tick that
  // has begun already gives a moment in the past.
  Steady::time_point timeOfTick(uint64_t tick) const;

 private:
  uint64_t startTick_;
  Steady::time_point start_;
  bool inPass_ = false;
  uint64_t passTick_ = 0;
};

// The local date and time (localtime).
class RealCalendar final : public Calendar {
 public:
  LocalDateTime now() override;
};

}  // namespace vorda
