#include "records/dates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/calendar.h"

namespace vorda {
namespace {

// 30 December 1899, day 0 of the serials, counted from 1 January 1970.
constexpr int64_t kSerialEpoch = -25569;

}  // namespace

double DateSerial(const LocalDateTime& when) {
  const int64_t days = daysFromCivil(when.year, when.month, when.day) - kSerialEpoch;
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
  const CivilDate c = civilFromDays(int64_t(std::floor(serial)) + kSerialEpoch);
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
  const CivilDate c = civilFromDays(int64_t(day) + kSerialEpoch);
  const int seconds = std::clamp(int(std::lround((serial - day) * 86400.0)), 0, 86399);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", int(c.year), c.month, c.day, seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

std::string DateTimeText(double serial) {
  const std::string stamp = StampText(serial);  // "YYYYMMDD-HHMMSS"
  return DateText(serial) + " " + stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

}  // namespace vorda
