#pragma once
// The 37 texts and 20 numbers that the session hands to the terminal kit at
// start; the kit keeps its own copy.  Indices are 1-based as the door's
// tables number them.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vorda {

struct KitSettings {
  static constexpr int kTexts = 37;
  static constexpr int kNumbers = 20;

  std::string& text(int i) { return texts.at(check(i, kTexts)); }
  const std::string& text(int i) const { return texts.at(check(i, kTexts)); }
  int16_t& number(int i) { return numbers.at(check(i, kNumbers)); }
  int16_t number(int i) const { return numbers.at(check(i, kNumbers)); }

  std::array<std::string, kTexts + 1> texts{};  // [0] unused
  std::array<int16_t, kNumbers + 1> numbers{};  // [0] unused

 private:
  static size_t check(int i, int most) {
    if (i < 1 || i > most) throw std::out_of_range("KitSettings index");
    return size_t(i);
  }
};

}  // namespace vorda
