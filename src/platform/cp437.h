#pragma once
// Code page 437, the PC's character set.  Every text of the door is a byte
// string in CP437, as the caller's terminal receives it.  Source code writes
// box-drawing and block characters as themselves (UTF-8 in the source) and
// cp437() turns them into CP437, so a screen in the code looks like the
// screen on the terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorda {

// UTF-8 to CP437 bytes; a character CP437 lacks becomes "?".
std::string cp437(std::string_view utf8);

// CP437 bytes to UTF-8.  With controlsAsGlyphs the bytes 0x01..0x1F and 0x7F
// become the PC's pictures for them (as video memory shows them); without,
// they pass through unchanged (for a caller's UTF-8 terminal).
std::string cp437ToUtf8(std::string_view bytes, bool controlsAsGlyphs);

// The glyph that video memory shows for a byte (0 shows as a blank).
char32_t cp437Glyph(uint8_t byte);

// The CP437 byte of a Unicode character, if CP437 has it.
std::optional<uint8_t> cp437FromUnicode(char32_t cp);

}  // namespace vorda
