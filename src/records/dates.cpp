#include "records/dates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vorda {
namespace {

// Days from 1 January 1970 for a proleptic Gregorian date (Howard Hinnant's
// civil-days algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month;
  int day;
};

Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = int(doy - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

// 30 December 1899, day 0 of the serials, counted from 1 January 1970.
constexpr int64_t kSerialEpoch = -25569;

}  // namespace

double DateSerial(const LocalDateTime& when) {
  const int64_t days = DaysFromCivil(when.year, when.month, when.day) - kSerialEpoch;
  const int seconds = when.hour * 3600 + when.minute * 60 + when.second;
  return double(days) + double(seconds) / 86400.0;
}

CallDates ComputeCallDates(const LocalDateTime& now) {
  CallDates dates;
  dates.Today = DateSerial(now);
  const int64_t day = int64_t(std::floor(dates.Today));
  // Day 0 (30 December 1899) was a Saturday, so day 1 was a Sunday.
  dates.Weekday = int(((day % 7) + 7 + 6) % 7) + 1;
  dates.WeekStart = dates.Today - dates.Weekday + 1;
  return dates;
}

size_t WriteDateText(double serial, char* out) {
  // A date read from a damaged file may be anything; keep it within the
  // years 1 to 9999 so that it still prints as a date (at most 10
  // characters).
  if (!std::isfinite(serial)) serial = 0;
  serial = std::clamp(serial, -693593.0, 2958465.0);
  const Civil c = CivilFromDays(int64_t(std::floor(serial)) + kSerialEpoch);
  char* const end = out + kDateTextMax;
  char* p = std::to_chars(out, end, c.month).ptr;
  *p++ = '/';
  p = std::to_chars(p, end, c.day).ptr;
  *p++ = '/';
  p = std::to_chars(p, end, c.year).ptr;
  return size_t(p - out);
}

std::string DateText(double serial) {
  char text[kDateTextMax];
  return std::string(text, WriteDateText(serial, text));
}

std::string StampText(double serial) {
  if (!std::isfinite(serial)) serial = 0;
  serial = std::clamp(serial, -693593.0, 2958465.0);
  const double day = std::floor(serial);
  const Civil c = CivilFromDays(int64_t(day) + kSerialEpoch);
  const int seconds = std::clamp(int(std::lround((serial - day) * 86400.0)), 0, 86399);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", int(c.year), c.month, c.day, seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace vorda
