/*
 * Pins the small string and number helpers with tables of inputs and expected results.
 * AddBackslash and ProperName change the string they are handed, while SplitFields returns a new
 * list. The number readers build on one rule: LeadingNumber takes the number at the front of a
 * text, WholeNumber gives it rounded, and WholeNumber16 also holds it within 16 bits. Odd or empty
 * input is expected to give a plain result, not an error.
 */
#include "session/text_helpers.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace vorda;

namespace {

TEST(TextHelpers, AddBackslash) {
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"C:\\DICT", "C:\\DICT\\"},
      {"C:\\DICT\\", "C:\\DICT\\"},
      {"HOME", "HOME\\"},
      {"", "\\"},
      {"dict/", "dict/\\"},  // only a backslash counts
  };
  // The loop takes a copy because the helper edits the path in place.
  for (auto c : cases) {
    AddBackslash(c.path);
    EXPECT_EQ(c.path, c.expected);
  }
}

TEST(TextHelpers, ProperName) {
  // A letter becomes a capital at the start and after a blank, hyphen, apostrophe or period, and
  // small elsewhere. A digit does not start a word, so "1st" stays. Neither does a high byte: the
  // C after \x90 is lowered. That literal is split in two because C is a hex digit and would be
  // read as part of the escape.
  struct Case {
    std::string name, expected;
  } cases[] = {
      {"JOHN O'BRIEN-SMITH", "John O'Brien-Smith"},
      {"mary-ann SMITH", "Mary-Ann Smith"},
      {"j.r. ewing", "J.R. Ewing"},
      {"SYSOP ", "Sysop "},            // a trailing blank stays
      {"  two  blanks", "  Two  Blanks"},
      {"x", "X"},
      {"", ""},
      {"1st place", "1st Place"},
      {"\x90" "COLE \x90T\x82", "\x90" "cole \x90t\x82"},  // bytes beyond A..Z keep their case
  };
  for (auto c : cases) {
    ProperName(c.name);
    EXPECT_EQ(c.name, c.expected);
  }
}

TEST(TextHelpers, SplitFields) {
  using F = std::vector<std::string>;
  // count limits the fields returned, and the rest of the line is dropped, not joined to the last
  // field. An empty line has no fields at all, but a lone delimiter has two empty ones. An empty
  // delimiter never splits.
  struct Case {
    std::string_view line;
    int count;
    std::string_view delimiter;
    F expected;
  } cases[] = {
      {"DOBBS 2400 2", 3, " ", F{"DOBBS", "2400", "2"}},
      {"DOBBS  2400 2", 3, " ", F{"DOBBS", "", "2400"}},     // two blanks make an empty word
      {"A B C D E", 3, " ", F{"A", "B", "C"}},              // text after the third blank is ignored
      {"A B", 3, " ", F{"A", "B"}},                         // a word the line does not reach is missing
      {"A B ", 3, " ", F{"A", "B", ""}},                    // ends with the delimiter: empty last field
      {"A,B,C,D", 2, ",", F{"A", "B"}},
      {"one", 3, " ", F{"one"}},
      {"", 3, " ", F{}},
      {" ", 3, " ", F{"", ""}},
      {"A B", 0, " ", F{}},
      {"a::b::c", 5, "::", F{"a", "b", "c"}},
      {"a b", 3, "", F{"a b"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitFields(c.line, c.count, c.delimiter), c.expected) << '"' << c.line << "\" " << c.count;
}

TEST(TextHelpers, NumbersFromTexts) {
  // whole is leading rounded, with halves to even, and held at the ends of int64_t: 1e20 gives
  // INT64_MAX. D works as an exponent letter like E, so "2.5d1x" is 2.5 times 10, and the x ends
  // the number.
  struct Case {
    std::string_view text;
    double leading;
    int64_t whole;
  } cases[] = {
      {"20", 20, 20},
      {"  45 minutes", 45, 45},
      {"\t7", 7, 7},
      {"2.5", 2.5, 2},
      {"3.5", 3.5, 4},
      {"-2.5", -2.5, -2},
      {"-3.5", -3.5, -4},
      {"0.5", 0.5, 0},
      {"2.51", 2.51, 3},
      {"+12", 12, 12},
      {".75", 0.75, 1},
      {"3.", 3, 3},
      {"1E3", 1000, 1000},
      {"2.5d1x", 25, 25},
      {"1e+2", 100, 100},
      {"12E", 12, 12},          // an exponent without digits is not part of the number
      {"12e-", 12, 12},
      {"3599 seconds", 3599, 3599},
      {"9600,N,8,1", 9600, 9600},
      {"1 2", 1, 1},             // reading stops at the blank
      {"- 5", 0, 0},
      {"YES", 0, 0},
      {"", 0, 0},
      {".", 0, 0},
      {"-", 0, 0},
      {"1e-999", 0, 0},
      {"000000000000042", 42, 42},
      {"-999999999999999", -999999999999999.0, -999999999999999},
      {"9007199254740993", 9007199254740992.0, 9007199254740992},  // 2^53 + 1 rounds to even
      {"99999999999999999999", 1e20, INT64_MAX},
      {"-1e999", -INFINITY, INT64_MIN},
  };
  for (const auto& c : cases) {
    // This comparison allows a few units in the last place and takes equal infinities as equal.
    // For the row at 2^53 it is the exact check of whole that pins the rounding.
    EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.leading) << c.text;
    EXPECT_EQ(WholeNumber(c.text), c.whole) << c.text;
  }
}

// Rounding comes before the limit matters: 32767.5 would round to 32768 and is held at 32767,
// while -32768.4 rounds back into range.
TEST(TextHelpers, SixteenBitNumbersClamp) {
  struct Case {
    std::string_view text;
    int16_t expected;
  } cases[] = {
      {"32767", 32767}, {"32767.5", 32767}, {"40000", 32767}, {"1e9", 32767},
      {"-32768", -32768}, {"-70000", -32768}, {"-32768.4", -32768}, {"5.5", 6},
      {"nothing", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(WholeNumber16(c.text), c.expected) << c.text;
}

}  // namespace
