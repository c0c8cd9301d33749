#pragma once
// Text helpers for the drop file and the configuration: a directory path
// that ends in "\", a name with capital initials, a line cut into fields,
// a text shown safely in a report, and the whole number at the start of a
// text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorda {

// Appends "\" unless the path already ends with one; an empty path becomes
// "\".
void AddBackslash(std::string& path);

// The name in lower case with capital initials: the first character and
// every character after an apostrophe, a blank, a hyphen or a full stop are
// upper-cased.  Only the letters A to Z change case.  "JOHN O'BRIEN-SMITH"
// becomes "John O'Brien-Smith".
void ProperName(std::string& name);

// Cuts a line into at most `count` fields at each occurrence of the
// delimiter.  Fields are not trimmed, two delimiters in a row give an empty
// field, and the last field wanted runs to the next delimiter or, when there
// is none, to the end of the line; what lies beyond is not read.  A line
// that ends with the delimiter has an empty last field when there is room
// for one; an empty line has no fields.  The result holds the fields found
// (field 1 is element 0).  An empty delimiter never matches.
std::vector<std::string> SplitFields(std::string_view line, int count, std::string_view delimiter);

// A text from outside as a report for the sysop shows it: each control
// character (below 32, and 127) as "?", so that nothing in it starts a
// sequence on the sysop's terminal.
std::string ControlsShown(std::string_view text);

// The number at the start of a text: leading blanks (and tabs) skipped, an
// optional sign, digits with an optional decimal point and an optional
// exponent (E or D); reading stops at the first character that cannot
// continue the number.  A text without a number gives 0.
double LeadingNumber(std::string_view text);

// Rounds to the nearest whole number, halves to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double value);

// LeadingNumber rounded half to even, clamped to the range of the result.
int64_t WholeNumber(std::string_view text);
int16_t WholeNumber16(std::string_view text);

}  // namespace vorda
