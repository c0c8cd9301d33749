#include "session/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "terminal/text_helpers.h"

namespace vorda {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

template <typename T>
T clampTo(double value) {
  if (std::isnan(value)) return 0;
  // The bounds as doubles: the upper one is rounded up to a power of two,
  // so anything at or above it is out of range.
  constexpr double lo = double(std::numeric_limits<T>::min());
  constexpr double hi = double(std::numeric_limits<T>::max());
  if (value <= lo) return std::numeric_limits<T>::min();
  if (value >= hi) return std::numeric_limits<T>::max();
  return T(value);
}

}  // namespace

std::string ControlsShown(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

void AddBackslash(std::string& path) {
  if (path.empty() || path.back() != '\\') path += '\\';
}

void ProperName(std::string& name) {
  if (name.empty()) return;
  for (char& c : name) c = lowerAscii(c);
  name[0] = upperAscii(name[0]);
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    char c = name[i];
    if (c == '\'' || c == ' ' || c == '-' || c == '.') name[i + 1] = upperAscii(name[i + 1]);
  }
}

std::vector<std::string> SplitFields(std::string_view line, int count, std::string_view delimiter) {
  std::vector<std::string> fields;
  if (count <= 0) return fields;
  size_t start = 0;
  while (!delimiter.empty() && int(fields.size()) < count) {
    size_t d = line.find(delimiter, start);
    if (d == std::string_view::npos) break;
    fields.emplace_back(line.substr(start, d - start));
    start = d + delimiter.size();
  }
  if (int(fields.size()) < count && !line.empty()) fields.emplace_back(line.substr(start));
  return fields;
}

double LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // The number in the form strtod is given: no sign, "e" for the exponent.
  std::string number;
  size_t mantissaDigits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i, ++mantissaDigits) number += text[i];
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    for (; i < text.size() && isDigit(text[i]); ++i, ++mantissaDigits) number += text[i];
  }
  if (mantissaDigits == 0) return 0;
  if (i < text.size() && (upperAscii(text[i]) == 'E' || upperAscii(text[i]) == 'D')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    if (j < text.size() && isDigit(text[j])) {
      for (; j < text.size() && isDigit(text[j]); ++j) exponent += text[j];
      number += exponent;
    }
  }

  // A whole number of up to 15 digits is exact in a double: read at once.
  if (number.size() <= 15 && std::all_of(number.begin(), number.end(), isDigit)) {
    uint64_t whole = 0;
    for (char c : number) whole = whole * 10 + uint64_t(c - '0');
    return negative ? -double(whole) : double(whole);
  }
  // The C library's strtod reads it, correctly rounded (the door never sets
  // LC_NUMERIC, so the decimal point is "."): too large gives infinity, too
  // small 0.  (The C++ library's from_chars for doubles would bring the
  // maths library into the program.)
  const double value = std::strtod(number.c_str(), nullptr);
  return negative ? -value : value;
}

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  double floor = std::floor(value);
  double fraction = value - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  // Halfway: to the even neighbour.  Halving a whole number is exact, so it
  // is even when its half is whole too.
  return std::floor(floor * 0.5) * 2.0 == floor ? floor : floor + 1;
}

int64_t WholeNumber(std::string_view text) { return clampTo<int64_t>(RoundHalfEven(LeadingNumber(text))); }

int16_t WholeNumber16(std::string_view text) { return clampTo<int16_t>(RoundHalfEven(LeadingNumber(text))); }

}  // namespace vorda
