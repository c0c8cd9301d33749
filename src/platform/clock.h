#pragma once
// The PC's timer tick count, kept on a monotonic clock.

#include <cstdint>

namespace vorda {

class Clock {
 public:
  static constexpr double kTicksPerSecond = 18.2065;
  // The BIOS count wraps to 0 at midnight after this many ticks.
  static constexpr uint32_t kTicksPerDay = 1573040;
  // A minute as the time limits count it: 60 seconds of 18.2 ticks.
  static constexpr int64_t kTicksPerMinute = 1092;

  virtual ~Clock() = default;

  // Ticks on a count that never wraps: the local time of day at the door's
  // start, in ticks, plus the ticks since then.  A change of the wall clock
  // never makes it jump.
  virtual uint64_t now() = 0;

  // The BIOS tick count: now() wrapped at midnight.
  uint32_t biosTicks() { return uint32_t(now() % kTicksPerDay); }
};

}  // namespace vorda
