#pragma once
// Small text helpers the kit and the screens share: a text in capitals, a
// number with the blank the screens put before it, a row's blanks.

#include <cstdint>
#include <string>
#include <string_view>

namespace vorda {

// The letter a to z in capitals; every other byte as it is (a CP437 letter
// keeps its case).
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The text with the letters a to z in capitals; every other byte as it is.
std::string upperAscii(std::string text);

// A number as the status bar and the game's screens show it: one blank in
// front when it is not negative (" 5", "-5").
std::string SignedText(int64_t value);

// `count` blanks, up to a whole row of 80, with nothing made for them.
inline std::string_view Blanks(size_t count) {
  static constexpr std::string_view kRow =
      "                                                                                ";
  static_assert(kRow.size() == 80);
  return kRow.substr(0, count);
}

}  // namespace vorda
