#include "platform/real_clock.h"

#include <ctime>

#include "platform/local_time.h"

namespace vorda {

namespace {

// 18.2065 ticks a second, kept exact as a fraction.
constexpr uint64_t kTickNum = 182065;
constexpr uint64_t kTickDen = 10000;

uint64_t ticksSinceMidnight() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  const LocalDateTime local = localDateTimeAt(ts.tv_sec);
  uint64_t ms = (uint64_t(local.hour) * 3600 + uint64_t(local.minute) * 60 + uint64_t(local.second)) * 1000 +
                uint64_t(ts.tv_nsec / 1000000);
  return ms * kTickNum / (kTickDen * 1000);
}

}  // namespace

RealClock::RealClock() : RealClock(ticksSinceMidnight()) {}

RealClock::RealClock(uint64_t startTick) : startTick_(startTick), start_(Steady::now()) {}

uint64_t RealClock::readNow() const {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - start_).count();
  if (us < 0) us = 0;
  return startTick_ + uint64_t(us) * kTickNum / (kTickDen * 1000000);
}

RealClock::Steady::time_point RealClock::timeOfTick(uint64_t tick) const {
  if (tick <= startTick_) return start_;
  uint64_t ticks = tick - startTick_;
  if (ticks > (UINT64_MAX - kTickNum) / (kTickDen * 1000000)) return Steady::time_point::max();
  // The first microsecond at which now() reaches `tick` (rounded up).
  uint64_t us = (ticks * kTickDen * 1000000 + kTickNum - 1) / kTickNum;
  return start_ + std::chrono::microseconds(us);
}

LocalDateTime RealCalendar::now() { return localDateTimeAt(::time(nullptr)); }

}  // namespace vorda
