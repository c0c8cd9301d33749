#pragma once
// The blocking waiter: poll() on the caller's line, the sysop's keyboard
// and the termination signals' self-pipe, with a timeout that ends exactly
// when the clock reaches the wait's tick (never a hair early).
//
// Input that is already waiting makes a wait return at once, but only once:
// when the door waits again without having read anything, the same input
// does not wake it again (a pause reads no key, and must not spin).  The
// same holds for a termination signal and for a line found lost.

#include <cstdint>

#include "platform/line.h"
#include "platform/real_clock.h"
#include "platform/real_console.h"
#include "platform/real_line.h"
#include "platform/waiter.h"

namespace vorda {

class RealWaiter final : public Waiter {
 public:
  // `realLine` is the line itself when it is one of ours, or null (the
  // no-line of a local session).
  RealWaiter(RealClock& clock, RealConsole& console, Line& line, RealLine* realLine)
      : clock_(clock), console_(console), line_(line), realLine_(realLine) {}

  void waitUntil(uint64_t untilTick) override;
  bool terminationRequested() override;

  // For benchmarks and tests: waitUntil() calls and poll() returns so far.
  uint64_t waits() const { return waits_; }
  uint64_t wakeups() const { return wakeups_; }

 private:
  struct Pending {
    bool termination = false;
    bool lineByte = false;
    uint64_t lineSerial = 0;
    // The line counts as lost: a look at it may have found the hang-up
    // just before the door waited.
    bool lineGone = false;
    bool consoleKey = false;
    uint64_t consoleSerial = 0;
    bool any() const { return termination || lineByte || lineGone || consoleKey; }
    bool operator==(const Pending&) const = default;
  };
  Pending pending();

  RealClock& clock_;
  RealConsole& console_;
  Line& line_;
  RealLine* realLine_;
  Pending reported_;
  uint64_t waits_ = 0;
  uint64_t wakeups_ = 0;
};

}  // namespace vorda
