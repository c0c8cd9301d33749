#include "platform/real_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

namespace vorda {
namespace {

TEST(RealClock, StartsAtTheTimeOfDayAndCountsTicks) {
  time_t secs = ::time(nullptr);
  tm local{};
  ::localtime_r(&secs, &local);
  const double expected = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * Clock::kTicksPerSecond;
  RealClock clock;
  EXPECT_NEAR(double(clock.now()), expected, 40.0);
  EXPECT_LT(clock.biosTicks(), Clock::kTicksPerDay);
}

TEST(RealClock, TickBeginsNoEarlierThanItsMoment) {
  RealClock clock(1000);
  const uint64_t target = clock.now() + 2;
  std::this_thread::sleep_until(clock.timeOfTick(target));
  EXPECT_GE(clock.now(), target);
  EXPECT_LT(clock.now(), target + 2);
  EXPECT_LE(clock.timeOfTick(500), RealClock::Steady::now()) << "a tick that has begun lies in the past";
}

TEST(RealCalendar, ReadsTheLocalDate) {
  LocalDateTime d = RealCalendar().now();
  EXPECT_GE(d.year, 2024);
  EXPECT_TRUE(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31);
}

}  // namespace
}  // namespace vorda
