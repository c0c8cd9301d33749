#include "records/dates.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorda {
namespace {

TEST(Dates, SerialCountsDaysSinceDecember30Of1899WithTimeAsFraction) {
  EXPECT_EQ(DateSerial({1899, 12, 30, 0, 0, 0}), 0.0);
  EXPECT_EQ(DateSerial({1900, 1, 1, 0, 0, 0}), 2.0);
  EXPECT_EQ(DateSerial({2025, 3, 9, 0, 0, 0}), 45725.0);
  EXPECT_DOUBLE_EQ(DateSerial({2025, 3, 9, 12, 0, 0}), 45725.5);
  EXPECT_DOUBLE_EQ(DateSerial({2025, 3, 9, 23, 59, 59}), 45725.0 + 86399.0 / 86400.0);
}

TEST(Dates, WeekdayAndWeekStart) {
  struct Case {
    LocalDateTime now;
    int weekday;
    double weekStartDay;  // whole-day part of WeekStart
  };
  const Case cases[] = {
      {{2025, 3, 9, 8, 30, 0}, 1, 45725},     // a Sunday starts its own week
      {{2025, 3, 15, 23, 0, 0}, 7, 45725},    // the Saturday six days later
      {{2026, 3, 4, 10, 0, 0}, 4, 46082},     // a Wednesday
      {{2024, 12, 29, 0, 0, 0}, 1, 45655},    // Sunday before New Year
      {{2025, 1, 1, 9, 0, 0}, 4, 45655},      // New Year's Day: week began in December
      {{2025, 1, 4, 23, 59, 59}, 7, 45655},   // Saturday after New Year, same week
      {{2024, 12, 28, 12, 0, 0}, 7, 45648},   // the Saturday before: the week before
  };
  for (const Case& c : cases) {
    const CallDates d = ComputeCallDates(c.now);
    SCOPED_TRACE(DateText(d.Today));
    EXPECT_EQ(d.Today, DateSerial(c.now));
    EXPECT_EQ(d.Weekday, c.weekday);
    EXPECT_EQ(std::floor(d.WeekStart), c.weekStartDay);
    // Same time of day as Today.
    EXPECT_DOUBLE_EQ(d.WeekStart, d.Today - c.weekday + 1);
  }
}

TEST(Dates, TextIsMonthDayYearWithoutLeadingZeros) {
  EXPECT_EQ(DateText(45725.0), "3/9/2025");
  EXPECT_EQ(DateText(45725.99), "3/9/2025");
  EXPECT_EQ(DateText(45655.0), "12/29/2024");
  EXPECT_EQ(DateText(2.0), "1/1/1900");
  EXPECT_EQ(DateText(DateSerial({2000, 2, 29, 13, 0, 0})), "2/29/2000");
}

}  // namespace
}  // namespace vorda
