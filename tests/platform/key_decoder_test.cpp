#include "platform/real_key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorda {
namespace {

using namespace std::chrono_literals;
using Time = KeyDecoder::Time;

ConsoleKey key(std::string text) { return ConsoleKey{std::move(text)}; }
ConsoleKey ext(unsigned char scan) { return ConsoleKey{std::string{'\0', char(scan)}}; }
ConsoleKey alt(unsigned char scan) { return ConsoleKey{std::string{'\0', char(scan)}, true, scan}; }

std::vector<ConsoleKey> drain(KeyDecoder& d) {
  std::vector<ConsoleKey> keys;
  while (auto k = d.take()) keys.push_back(*k);
  return keys;
}

// Each case is fed in the pieces given, each piece 1 ms after the last, and
// the timer is never let run out: what comes out is what the bytes say.
struct Case {
  const char* name;
  std::vector<std::string> pieces;
  std::vector<ConsoleKey> keys;
};

class DecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderTable, Decodes) {
  const Case& c = GetParam();
  KeyDecoder d;
  Time t{};
  for (const auto& piece : c.pieces) {
    d.feed(piece, t);
    t += 1ms;
  }
  EXPECT_EQ(drain(d), c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DecoderTable,
    ::testing::Values(
        Case{"plain", {"ab1 "}, {key("a"), key("b"), key("1"), key(" ")}},
        Case{"enterAndBackspace", {"\r\x7f\x08"}, {key("\r"), key("\b"), key("\b")}},
        Case{"arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {ext(72), ext(80), ext(77), ext(75)}},
        Case{"applicationArrows", {"\x1bOA\x1bOD"}, {ext(72), ext(75)}},
        Case{"homeEndVariants", {"\x1b[H\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
             {ext(71), ext(79), ext(71), ext(79), ext(71), ext(79)}},
        Case{"editingKeys", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {ext(82), ext(83), ext(73), ext(81)}},
        Case{"functionKeys", {"\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[24~\x1b[[A"},
             {ext(59), ext(62), ext(63), ext(68), ext(134), ext(59)}},
        Case{"modifiedKeys", {"\x1b[1;5D\x1b[1;2P\x1b[5;5~\x1b[1;3A"}, {ext(115), ext(84), ext(132), alt(152)}},
        // F11 and F12 with Shift, Ctrl and Alt: the four scan codes of each.
        Case{"modifiedF11F12", {"\x1b[23;2~\x1b[23;5~\x1b[23;3~\x1b[24;2~\x1b[24;5~\x1b[24;3~"},
             {ext(135), ext(137), alt(139), ext(136), ext(138), alt(140)}},
        Case{"parametersPastTheModifierIgnored", {"\x1b[1;2;3~\x1b[1;5;7;9Dk"}, {ext(71), ext(115), key("k")}},
        Case{"altBeforeSequence", {"\x1b\x1b[A"}, {alt(152)}},
        Case{"sysopChords", {"\x1br\x1bh\x1bj\x1bx\x1b" "c\x1b-\x1b="},
             {alt(19), alt(35), alt(36), alt(45), alt(46), alt(130), alt(131)}},
        Case{"chordsIgnoreShift", {"\x1bR\x1b!\x1b+"}, {alt(19), alt(120), alt(131)}},
        Case{"digitRow", {"\x1b" "1\x1b" "9\x1b" "0"}, {alt(120), alt(128), alt(129)}},
        Case{"shiftTab", {"\x1b[Z"}, {ext(15)}},
        Case{"keypad", {"\x1bOp\x1bOM"}, {key("0"), key("\r")}},
        // Split anywhere, the pieces are put together.
        Case{"splitCsi", {"\x1b", "[", "1", ";5", "C"}, {ext(116)}},
        Case{"splitTilde", {"\x1b[2", "4~x"}, {ext(134), key("x")}},
        Case{"splitChord", {"\x1b", "x"}, {alt(45)}},
        Case{"utf8ToCp437", {"\xc3\xa9\xe2\x94\x80"}, {key("\x82"), key("\xc4")}},
        Case{"splitUtf8", {"\xe2", "\x94", "\x80"}, {key("\xc4")}},
        Case{"unknownCharacterDropped", {"\xe2\x82\xacz"}, {key("z")}},
        Case{"unknownSequenceDropped", {"\x1b[99~q\x1b[1;5Xq"}, {key("q"), key("q")}},
        Case{"brokenSequenceKeepsTheByteThatBrokeIt", {"\x1b[1\r"}, {key("\r")}},
        Case{"hostileParametersBounded", {"\x1b[99999999999999999999;9999999999~k"}, {key("k")}},
        Case{"doubleEscapeThenKey", {"\x1b\x1bq"}, {key("\x1b"), alt(16)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, LoneEscapeWaitsForItsTimer) {
  KeyDecoder d;
  Time t{};
  d.feed("\x1b", t);
  EXPECT_TRUE(d.empty());
  ASSERT_TRUE(d.deadline());
  EXPECT_EQ(*d.deadline(), t + KeyDecoder::kEscapeWait);

  d.expire(t + 49ms);
  EXPECT_TRUE(d.empty()) << "an escape sequence may still be on its way";
  d.expire(t + 50ms);
  EXPECT_EQ(drain(d), std::vector<ConsoleKey>{key("\x1b")});
  EXPECT_FALSE(d.deadline());
}

TEST(KeyDecoder, TimerRunsFromTheLastPiece) {
  KeyDecoder d;
  Time t{};
  d.feed("\x1b", t);
  d.feed("[", t + 40ms);
  d.expire(t + 60ms);
  EXPECT_TRUE(d.empty());
  d.feed("A", t + 80ms);
  EXPECT_EQ(drain(d), std::vector<ConsoleKey>{ext(72)});
}

TEST(KeyDecoder, TimerSettlesWhatIsLeft) {
  struct {
    const char* bytes;
    std::vector<ConsoleKey> keys;
  } cases[] = {
      {"\x1b[", {alt(26)}},                  // Alt-[
      {"\x1bO", {alt(24)}},                  // Alt-O
      {"\x1b\x1b", {key("\x1b"), key("\x1b")}},
      {"\x1b[12;", {}},                      // a torn sequence is noise
      {"\xe2\x94", {}},                      // a torn character too
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    d.feed(c.bytes, Time{});
    d.expire(Time{} + 1s);
    EXPECT_EQ(drain(d), c.keys) << testing::PrintToString(std::string(c.bytes));
    d.feed("k", Time{} + 2s);
    EXPECT_EQ(drain(d), std::vector<ConsoleKey>{key("k")}) << "nothing left behind";
  }
}

}  // namespace
}  // namespace vorda
