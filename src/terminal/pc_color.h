#pragma once
// The 16 colours of the PC's text mode, by their numbers in a screen cell's
// attribute: a foreground is the low four bits, a background the high four
// (a background from 8 on also makes the cell blink).

#include <cstdint>

namespace vorda {

enum class PcColor : uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

}  // namespace vorda
