#include "terminal/text_helpers.h"

namespace vorda {

std::string upperAscii(std::string text) {
  for (char& c : text) c = upperAscii(c);
  return text;
}

std::string SignedText(int64_t value) { return value >= 0 ? " " + std::to_string(value) : std::to_string(value); }

}  // namespace vorda
