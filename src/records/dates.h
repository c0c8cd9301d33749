#pragma once
// Dates as the score file keeps them: days since 30 December 1899 in a
// double, the time of day as its fraction.  Weeks run Sunday to Saturday.

#include <cstddef>
#include <string>

#include "platform/calendar.h"

namespace vorda {

// The serial of a local date and time (whole seconds).
double DateSerial(const LocalDateTime& when);

struct CallDates {
  double Today = 0;      // now, with the time of day
  int Weekday = 1;       // 1 = Sunday .. 7 = Saturday
  double WeekStart = 0;  // Today - Weekday + 1: the week's Sunday, same time of day
};

CallDates ComputeCallDates(const LocalDateTime& now);

// The date and time of a serial as "YYYYMMDD-HHMMSS", for file names.
std::string StampText(double serial);

// The date and the time of day, for notes: "3/15/2025 23:59:55".
std::string DateTimeText(double serial);

// month/day/year without leading zeros, four-digit year: "3/9/2025".
std::string DateText(double serial);
// The same characters written to `out`, which has room for kDateTextMax of
// them; returns how many.
inline constexpr size_t kDateTextMax = 10;
size_t WriteDateText(double serial, char* out);

}  // namespace vorda
