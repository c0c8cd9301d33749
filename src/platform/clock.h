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

  // A pass of the door between two waits: from beginPass() to endPass(),
  // now() may give the reading taken when the pass began, so that the
  // checks of one pass (every text's clock check, the key filter's) read
  // the clock once.  The kit begins a pass when a wait returns and ends it
  // as the next wait begins; a clock that is cheap to read ignores both.
  virtual void beginPass() {}
  virtual void endPass() {}
  // The clock as it is now, in or out of a pass: for limits that a long
  // operation within a pass must not shorten (the line's stall limit).
  virtual uint64_t read() { return now(); }
};

}  // namespace vorda
