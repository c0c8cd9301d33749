// Code page 437 both ways: every byte's glyph finds its byte again, the
// first byte when two share a glyph, and a character CP437 lacks finds none.

#include <gtest/gtest.h>

#include <map>

#include "platform/cp437.h"

namespace vorda {
namespace {

TEST(Cp437, EveryGlyphFindsItsFirstByteAndOthersNone) {
  std::map<char32_t, uint8_t> first;
  for (int b = 255; b >= 1; --b) first[cp437Glyph(uint8_t(b))] = uint8_t(b);
  for (const auto& [glyph, byte] : first) {
    if (glyph < 0x80) continue;  // ASCII is itself
    EXPECT_EQ(cp437FromUnicode(glyph), std::optional<uint8_t>(byte)) << std::hex << uint32_t(glyph);
  }
  // The box-drawing and block range in full, and characters around it.
  for (char32_t cp = 0x2480; cp < 0x2680; ++cp)
    if (!first.count(cp)) { EXPECT_EQ(cp437FromUnicode(cp), std::nullopt) << std::hex << uint32_t(cp); }
  EXPECT_EQ(cp437("┌─┐ █▀ ▒ é€"), "\xDA\xC4\xBF \xDB\xDF \xB1 \x82?");
}

}  // namespace
}  // namespace vorda
