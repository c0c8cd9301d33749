// The local screen emulator: sequences in, cells, colour and cursor out.

#include "terminal/local_screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace vorda {
namespace {

constexpr int kLastTextRow = 23;

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

const std::string E = "\x1b";

// A row's characters with trailing blanks removed.
std::string rowText(const VideoBuffer& video, int row) {
  std::string text = video.rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The attributes of cells first..last of a row, as two hex digits each.
std::string rowAttrs(const VideoBuffer& video, int row, int first, int last) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (int col = first; col <= last; ++col) {
    uint8_t a = video.at(row, col).attr;
    if (!out.empty()) out += ' ';
    out += hex[a >> 4];
    out += hex[a & 15];
  }
  return out;
}

// A screen whose status rows hold a pattern, so a test can see that the
// emulator never touches them.
struct Screen {
  VideoBuffer video;
  LocalScreen screen{video};

  explicit Screen(bool avatar = true, int lastTextRow = kLastTextRow) {
    screen.reset(lastTextRow, avatar);
    for (int row = lastTextRow + 1; row <= VideoBuffer::kRows; ++row)
      for (int col = 1; col <= VideoBuffer::kCols; ++col)
        video.at(row, col) = Cell{uint8_t('0' + row % 10), 0x70};
  }
  bool statusRowsUntouched() const {
    for (int row = screen.windowBottom() + 1; row <= VideoBuffer::kRows; ++row)
      for (int col = 1; col <= VideoBuffer::kCols; ++col)
        if (!(video.at(row, col) == Cell{uint8_t('0' + row % 10), 0x70})) return false;
    return true;
  }
  std::string text(int row) const { return rowText(video, row); }
};

struct RowExpect {
  int row;
  std::string text;
};

struct Case {
  const char* name;
  std::string input;
  int row, col;  // the cursor afterwards
  int attr;      // CurrentAttribute afterwards
  std::vector<RowExpect> rows;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      // Plain text and the control characters.
      {"text", "Hello", 1, 6, 7, {{1, "Hello"}}},
      {"crlf", "ab\r\ncd", 2, 3, 7, {{1, "ab"}, {2, "cd"}}},
      {"lf keeps column", "ab\ncd", 2, 5, 7, {{2, "  cd"}}},
      {"backspace erases", "abc\b", 1, 3, 7, {{1, "ab"}}},
      {"backspace at left margin", "\b\bx", 1, 2, 7, {{1, "x"}}},
      {"tab from column 1", "\tx", 1, 9, 7, {{1, "       x"}}},
      {"tab from column 8", "1234567\tx", 1, 17, 7, {{1, "1234567        x"}}},
      {"tab stops at right margin", E + "[1;79H\t", 1, 80, 7, {}},
      {"cp437 0x80..0x9f are glyphs", "\x9b\x80\x9f", 1, 4, 7, {{1, "\x9b\x80\x9f"}}},
      {"bell and nul are glyphs", bytes({7, 0}), 1, 3, 7, {{1, bytes({7, 0})}}},
      {"wrap at column 80", std::string(80, 'a') + "b", 2, 2, 7, {{1, std::string(80, 'a')}, {2, "b"}}},
      {"form feed", "abc\x0cx", 1, 2, 3, {{1, "x"}}},
      // ESC without "[".
      {"esc letter shows the letter", E + "Xab", 1, 4, 7, {{1, "Xab"}}},
      {"esc esc [ is a sequence", E + E + "[5;5H", 5, 5, 7, {{1, ""}}},
      // Cursor moves.
      {"home", "abc" + E + "[H", 1, 1, 7, {}},
      {"row and column", E + "[12;40H", 12, 40, 7, {}},
      {"clamped to the window", E + "[30;90H", 23, 80, 7, {}},
      {"empty parameter skipped", E + "[;5H", 5, 1, 7, {}},
      {"zeros count as 1", E + "[0;0f", 1, 1, 7, {}},
      {"up", E + "[10;10H" + E + "[3A", 7, 10, 7, {}},
      {"up stops at top", E + "[10;10H" + E + "[99A", 1, 10, 7, {}},
      {"down stops at bottom", E + "[99B", 23, 1, 7, {}},
      {"right default 1", E + "[C", 1, 2, 7, {}},
      {"right stops at margin", E + "[200C", 1, 80, 7, {}},
      {"left stops at margin", E + "[1;5H" + E + "[9D", 1, 1, 7, {}},
      {"save and restore", E + "[4;7H" + E + "[s" + E + "[20;1Hx" + E + "[u", 4, 7, 7, {{20, "x"}}},
      {"clear to end of line", "abcdef" + E + "[1;3H" + E + "[K", 1, 3, 7, {{1, "ab"}}},
      {"any J clears the window", "abc\r\nd" + E + "[0J", 1, 1, 7, {{1, ""}, {2, ""}}},
      {"n is ignored", E + "[6nx", 1, 2, 7, {{1, "x"}}},
      {"unknown final is shown", E + "[?25h", 1, 5, 7, {{1, "?25h"}}},
      // Colours.
      {"reset and clear", "x" + E + "[1;33;44m" + E + "[0m" + E + "[2J", 1, 1, 7, {{1, ""}}},
      {"bold then yellow", E + "[1m" + E + "[33m", 1, 1, 14, {}},
      {"m alone resets", E + "[1;31m" + E + "[m", 1, 1, 7, {}},
      {"bold red on blue", E + "[1;31;44m", 1, 1, 0x1C, {}},
      {"reset is white on black", E + "[44m" + E + "[0m", 1, 1, 7, {}},
      {"blink", E + "[5m", 1, 1, 0x87, {}},
      {"reverse keeps bright and blink", E + "[1;33;44m" + E + "[5;7m", 1, 1, 0xE9, {}},
      {"unknown colour ignored", E + "[32;99;4m", 1, 1, 2, {}},
      // Hostile numbers.
      {"200-digit parameter", E + "[" + std::string(200, '1') + "H", 3, 38, 7,
       {{1, std::string(80, '1')}, {2, std::string(80, '1')}, {3, std::string(36, '1') + "H"}}},
      {"number at its limit", E + "[1989B", 23, 1, 7, {{1, ""}}},
      {"number past its limit", E + "[1999H", 1, 3, 7, {{1, "9H"}}},
      {"50 parameters", E + "[31" + [] { std::string s; for (int i = 0; i < 49; ++i) s += ";1"; return s; }() + "mx",
       1, 2, 0x0C, {{1, "x"}}},
      {"50 empty parameters", E + "[" + std::string(50, ';') + "5;10H", 5, 10, 7, {}},
      // Music.
      {"music swallowed up to 14", "a" + E + "[MFT120O3CDE" + bytes({14}) + "b", 1, 3, 7, {{1, "ab"}}},
      {"music ended by esc", E + "[MFCDE" + E + "[1mx", 1, 2, 15, {{1, "x"}}},
      {"M without F shows the byte", E + "[Mxy", 1, 3, 7, {{1, "xy"}}},
      // AVATAR.
      {"avatar attribute", bytes({22, 1, 0x1E}) + "x", 1, 2, 0x1E, {{1, "x"}}},
      {"avatar esc as attribute", bytes({22, 1, 27}) + "x", 1, 2, 27, {{1, "x"}}},
      {"avatar blink", bytes({22, 2}), 1, 1, 0x87, {}},
      {"avatar goto", bytes({22, 8, 5, 10}) + "x", 5, 11, 7, {{5, "         x"}}},
      {"avatar goto clamped", bytes({22, 8, 27, 0}), 23, 1, 7, {}},
      {"avatar moves", bytes({22, 8, 5, 5, 22, 3, 22, 3, 22, 5, 22, 4, 22, 6, 22, 6}), 4, 6, 7, {}},
      {"avatar moves stop at margins", bytes({22, 3, 22, 5}), 1, 1, 7, {}},
      {"avatar down does not scroll", bytes({22, 8, 23, 1}) + "z" + bytes({22, 4}), 23, 2, 7, {{23, "z"}}},
      {"avatar clear to end", "abcdef" + bytes({22, 8, 1, 3, 22, 7}), 1, 3, 7, {{1, "ab"}}},
      {"avatar insert", "abc" + bytes({22, 8, 1, 2, 22, 9}) + "XY", 1, 4, 7, {{1, "aXYbc"}}},
      {"avatar goto ends insert", "abc" + bytes({22, 8, 1, 2, 22, 9, 22, 8, 1, 2}) + "X", 1, 3, 7, {{1, "aXc"}}},
      {"avatar delete char", "abcd" + bytes({22, 8, 1, 2, 22, 14}), 1, 2, 7, {{1, "acd"}}},
      {"avatar fill area", bytes({22, 8, 2, 3, 22, 13, 0x1F, '#', 1, 2}), 2, 3, 0x07,
       {{1, ""}, {2, "  ###"}, {3, "  ###"}, {4, ""}}},
      {"avatar fill area clamped", bytes({22, 8, 22, 79, 22, 13, 7, '#', 9, 9}), 22, 79, 7,
       {{22, std::string(78, ' ') + "##"}, {23, std::string(78, ' ') + "##"}}},
      {"avatar clear area", "abcd\r\nefgh" + bytes({22, 8, 1, 2, 22, 12, 0x10, 1, 1}), 1, 2, 7,
       {{1, "a  d"}, {2, "e  h"}}},
      {"avatar scroll area up", "a\r\nb\r\nc" + bytes({22, 10, 1, 1, 1, 3, 80}), 3, 2, 7,
       {{1, "b"}, {2, "c"}, {3, ""}}},
      {"avatar scroll area down", "a\r\nb\r\nc" + bytes({22, 11, 1, 1, 1, 3, 80}), 3, 2, 7,
       {{1, ""}, {2, "a"}, {3, "b"}}},
      {"avatar scroll 0 lines blanks", "a\r\nb" + bytes({22, 10, 0, 1, 1, 23, 80}), 2, 2, 7, {{1, ""}, {2, ""}}},
      {"avatar scroll area clamped", "a\r\nb" + bytes({22, 10, 1, 0, 0, 200, 200}), 2, 2, 7, {{1, "b"}, {2, ""}}},
      {"avatar unknown command shown", bytes({22, 20}) + "x", 1, 3, 7, {{1, bytes({20}) + "x"}}},
      {"avatar repeat char", "a" + bytes({25, 'x', 5}) + "b", 1, 8, 7, {{1, "axxxxxb"}}},
      {"avatar repeat char 0 times", bytes({25, 'x', 0}), 1, 1, 7, {{1, ""}}},
      {"avatar repeat esc", bytes({25, 27, 3}) + "[H", 1, 6, 7, {{1, "\x1b\x1b\x1b[H"}}},
      {"avatar repeat wraps", bytes({25, '-', 82}), 2, 3, 7, {{1, std::string(80, '-')}, {2, "--"}}},
      {"avatar repeat pattern", bytes({22, 25, 2, 'a', 'b', 3}), 1, 7, 7, {{1, "ababab"}}},
      {"avatar repeat pattern of sequences", bytes({22, 25, 3, 'x', '\r', '\n', 3}), 4, 1, 7,
       {{1, "x"}, {2, "x"}, {3, "x"}}},
      {"avatar nested repeat pattern",
       bytes({22, 25, 7, 22, 25, 2, 'a', 'b', 2, '-', 3}), 1, 16, 7, {{1, "abab-abab-abab-"}}},
      {"avatar pattern of 0 bytes", bytes({22, 25, 0, 200}) + "x", 1, 2, 7, {{1, "x"}}},
      {"avatar args hold esc", bytes({22, 25, 3}) + E + "[C" + bytes({4}), 1, 5, 7, {{1, ""}}},
  };
  return all;
}

class Sequences : public ::testing::TestWithParam<Case> {};

TEST_P(Sequences, RenderWhole) {
  const Case& c = GetParam();
  Screen s;
  s.screen.render(c.input);
  EXPECT_EQ(s.screen.row(), c.row);
  EXPECT_EQ(s.screen.col(), c.col);
  EXPECT_EQ(int(s.screen.attribute()), c.attr);
  for (const RowExpect& r : c.rows) EXPECT_EQ(s.text(r.row), r.text) << "row " << r.row;
  EXPECT_EQ(s.video.cursorRow, c.row);
  EXPECT_EQ(s.video.cursorCol, c.col);
  EXPECT_TRUE(s.statusRowsUntouched());
}

// A sequence split anywhere, even one byte per text, is still understood.
TEST_P(Sequences, OneBytePerRenderGivesTheSameScreen) {
  const Case& c = GetParam();
  Screen whole, split;
  whole.screen.render(c.input);
  for (char b : c.input) split.screen.render(std::string_view(&b, 1));
  EXPECT_TRUE(whole.video == split.video);
  EXPECT_EQ(whole.screen.attribute(), split.screen.attribute());
  EXPECT_EQ(whole.screen.row(), split.screen.row());
  EXPECT_EQ(whole.screen.col(), split.screen.col());
  EXPECT_EQ(whole.screen.insertMode(), split.screen.insertMode());
}

INSTANTIATE_TEST_SUITE_P(LocalScreen, Sequences, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// Random streams of what screens are made of (runs of text past the right
// margin, colour and cursor sequences with odd parameters, controls, AVATAR
// codes, insert mode) read whole and one byte per text: whole texts take
// the fast paths for plain text and for cursor and colour sequences, single
// bytes the parser alone.
// A random stream of `tokens` pieces of what screens are made of.
std::string randomStream(std::mt19937& random, int tokens) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::string finals = "HfABCDmJKsunMx?";
  std::string stream;
  for (int token = 0; token < tokens; ++token) {
    switch (pick(0, 6)) {
      case 0:
      case 1:
        for (int n = pick(1, 120); n > 0; --n) stream += char(pick(0, 9) == 0 ? pick(128, 255) : pick(32, 126));
        break;
      case 2:
      case 3: {
        stream += E + "[";
        for (int n = pick(0, 12); n > 0; --n) {
          if (pick(0, 4)) stream += std::to_string(pick(0, 3) ? pick(0, 47) : pick(0, 99999));
          stream += ';';
        }
        if (pick(0, 1)) stream += std::to_string(pick(0, 300));
        stream += finals[size_t(pick(0, int(finals.size()) - 1))];
        break;
      }
      case 4: stream += char("\b\t\n\f\r\x1b"[pick(0, 5)]); break;
      case 5: stream += bytes({22, pick(1, 14), pick(1, 30), pick(1, 30)}); break;
      default: stream += char(pick(0, 255)); break;
    }
  }
  return stream;
}

TEST(LocalScreen, RandomStreamsReadWholeOrByteByByteGiveTheSameScreen) {
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round) {
    const std::string stream = randomStream(random, 60);
    for (bool avatar : {true, false}) {
      Screen whole(avatar), split(avatar);
      whole.screen.render(stream);
      for (char b : stream) split.screen.render(std::string_view(&b, 1));
      ASSERT_TRUE(whole.video == split.video) << "round " << round;
      ASSERT_EQ(whole.screen.attribute(), split.screen.attribute()) << "round " << round;
      ASSERT_EQ(whole.screen.row(), split.screen.row()) << "round " << round;
      ASSERT_EQ(whole.screen.col(), split.screen.col()) << "round " << round;
      ASSERT_EQ(whole.screen.insertMode(), split.screen.insertMode()) << "round " << round;
      ASSERT_EQ(whole.screen.parser().state(), split.screen.parser().state()) << "round " << round;
    }
  }
}

// Texts kept for later, with clears that drop what was kept before them,
// give the screen, colour, cursor and modes of texts rendered at once: the
// colour after every text, the rest whenever the screen is looked at.  The
// kit's own colour changes and cursor moves are kept with the colour worked
// out for them.
TEST(LocalScreen, TextsKeptForLaterGiveTheSameScreenAsTextsRenderedAtOnce) {
  std::mt19937 random(7);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::string pieces[] = {E + "[0m" + E + "[2J", "\f", E + "[2J", E + "[1;33m", bytes({22, 1, 0x1E}),
                                bytes({22, 8, 3, 4}), bytes({22, 9}), "plain text ", "\r\n", "\b\t"};
  for (int round = 0; round < 300; ++round) {
    for (int lastTextRow : {kLastTextRow, 25}) {
      Screen now(true, lastTextRow), later(true, lastTextRow);
      for (int text = 0; text < 40; ++text) {
        const int which = pick(0, 9);
        std::string piece = pick(0, 1) ? randomStream(random, pick(1, 3)) : pieces[size_t(which)];
        const bool own = piece == pieces[size_t(which)] && which >= 3 && which != 6;
        if (!own && pick(0, 3) == 0) piece += pieces[size_t(pick(0, 2))];  // a clear at the end
        now.screen.render(piece);
        if (own && pick(0, 1))
          later.screen.keep(piece, later.screen.colourAfter(piece, later.screen.attribute()));
        else
          later.screen.renderLater(piece);
        ASSERT_EQ(now.screen.attribute(), later.screen.attribute()) << "round " << round << " text " << text;
        if (pick(0, 15) == 0) {
          now.screen.clearWindow();
          later.screen.clearWindow();
        }
        if (pick(0, 7) == 0) {
          ASSERT_TRUE(now.screen.video() == later.screen.video()) << "round " << round;
        }
      }
      ASSERT_TRUE(now.screen.video() == later.screen.video()) << "round " << round;
      ASSERT_EQ(now.screen.row(), later.screen.row()) << "round " << round;
      ASSERT_EQ(now.screen.col(), later.screen.col()) << "round " << round;
      ASSERT_EQ(now.screen.insertMode(), later.screen.insertMode()) << "round " << round;
      ASSERT_EQ(now.screen.parser().state(), later.screen.parser().state()) << "round " << round;
      ASSERT_TRUE(later.statusRowsUntouched()) << "round " << round;
    }
  }
}

// A byte that may change the colour is found wherever it stands among
// plain characters, which the screen looks at sixteen at a time.
TEST(LocalScreen, KeepsColourFindsAByteThatMayChangeItWhereverItStands) {
  Screen screen(true, kLastTextRow);
  for (size_t length = 0; length <= 40; ++length)
    for (size_t at = 0; at <= length; ++at)
      for (const char c : {'\x1b', '\f', '\r', 'x'}) {
        std::string text(length, char(0xB1));
        text.insert(at, 1, c);
        EXPECT_EQ(screen.screen.keepsColour(text), c == '\r' || c == 'x') << length << " " << at << " " << int(c);
      }
}

// The kit's clear, kept without being looked at, leaves the screen as
// its bytes kept for later do, after whatever came before it.
TEST(LocalScreen, TheKitsClearKeptLeavesWhatItsBytesLeave) {
  std::mt19937 random(11);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 300; ++round) {
    const bool ansi = round % 2 == 0;
    const int lastTextRow = round % 5 == 0 ? 25 : kLastTextRow;
    Screen sent(true, lastTextRow), clear(true, lastTextRow);
    const std::string before = randomStream(random, pick(0, 4)) + (pick(0, 2) == 0 ? bytes({22, 9}) : "");
    sent.screen.renderLater(before);
    clear.screen.renderLater(before);
    sent.screen.renderLater(ansi ? E + "[0m" + E + "[2J" : "\f");
    clear.screen.clearLater(ansi);
    ASSERT_EQ(sent.screen.attribute(), clear.screen.attribute()) << round;
    const std::string after = randomStream(random, pick(0, 3));
    sent.screen.renderLater(after);
    clear.screen.renderLater(after);
    ASSERT_TRUE(sent.screen.video() == clear.screen.video()) << round;
    ASSERT_EQ(sent.screen.insertMode(), clear.screen.insertMode()) << round;
    ASSERT_EQ(sent.screen.attribute(), clear.screen.attribute()) << round;
    ASSERT_EQ(sent.screen.row(), clear.screen.row()) << round;
  }
}

TEST(LocalScreen, ResetAndClearKeepStatusRows) {
  Screen s;
  s.screen.render("text" + E + "[1;33;44m" + E + "[10;10Hmore");
  s.screen.render(E + "[0m" + E + "[2J");
  EXPECT_EQ(s.screen.attribute(), 7);
  for (int row = 1; row <= kLastTextRow; ++row) {
    EXPECT_EQ(s.video.rowText(row), std::string(80, ' '));
    EXPECT_EQ(rowAttrs(s.video, row, 1, 80), rowAttrs(VideoBuffer{}, 1, 1, 80));
  }
  EXPECT_EQ(s.screen.row(), 1);
  EXPECT_EQ(s.screen.col(), 1);
  EXPECT_TRUE(s.statusRowsUntouched());
}

TEST(LocalScreen, FormFeedBlanksInCyanAndLeavesCyan) {
  Screen s;
  s.screen.render(E + "[1;31;44mabc\x0c" "x");
  EXPECT_EQ(rowAttrs(s.video, 1, 1, 3), "03 03 03");
  EXPECT_EQ(rowAttrs(s.video, kLastTextRow, 79, 80), "03 03");
  EXPECT_EQ(s.text(1), "x");
  EXPECT_TRUE(s.statusRowsUntouched());
}

TEST(LocalScreen, ColourOfEachCell) {
  Screen s;
  s.screen.render("a" + E + "[1;33mb" + E + "[0;44mc" + bytes({22, 1, 0x5F}) + "d\b");
  EXPECT_EQ(s.text(1), "abc");
  EXPECT_EQ(rowAttrs(s.video, 1, 1, 4), "07 0E 17 5F");  // the backspace blank is 5F
}

TEST(LocalScreen, TextPastTheLastWindowRowScrollsTheWindowOnly) {
  Screen s;
  s.screen.render("top\r\nsecond" + E + "[23;1H" + E + "[44m" + std::string(80, 'a') + "b");
  EXPECT_EQ(s.text(1), "second");
  EXPECT_EQ(s.text(22), std::string(80, 'a'));
  EXPECT_EQ(s.text(23), "b");
  EXPECT_EQ(rowAttrs(s.video, 23, 1, 3), "17 17 17");  // new line blank in the current colour
  EXPECT_EQ(s.screen.row(), 23);
  EXPECT_EQ(s.screen.col(), 2);
  EXPECT_TRUE(s.statusRowsUntouched());

  s.screen.render("\r\n");  // a line feed on the last row scrolls too
  EXPECT_EQ(s.text(22), "b");
  EXPECT_TRUE(s.statusRowsUntouched());
}

TEST(LocalScreen, AvatarDisabledDropsItsCodes) {
  Screen s(/*avatar=*/false);
  s.screen.render("a" + bytes({22, 1, 0x1E}) + "b" + bytes({25, 'x', 5}) + "c");
  EXPECT_EQ(s.text(1), "a" + bytes({1, 0x1E}) + "bx" + bytes({5}) + "c");
  EXPECT_EQ(s.screen.attribute(), 7);
}

TEST(LocalScreen, InvalidWindowTakesTheWholeScreen) {
  for (int last : {0, -3, 26, 1000}) {
    VideoBuffer video;
    LocalScreen screen(video);
    screen.reset(last, true);
    EXPECT_EQ(screen.windowTop(), 1);
    EXPECT_EQ(screen.windowBottom(), 25) << last;
    screen.render(E + "[99;1H" + std::string(81, 'z'));
    EXPECT_EQ(std::string(video.rowText(24)), std::string(80, 'z')) << last;
  }
  VideoBuffer video;
  LocalScreen screen(video);
  screen.reset(1, true);  // a one-row window is valid
  screen.render("a\r\nb");
  EXPECT_EQ(rowText(video, 1), "b");
  EXPECT_EQ(rowText(video, 2), "");
}

TEST(LocalScreen, ResetClearsParserColourAndModes) {
  Screen s;
  s.screen.render(bytes({22, 9}) + E + "[5m" + E + "[3;3H" + E + "[s" + E + "[2");
  s.screen.reset(kLastTextRow, true);
  s.screen.render("Hx" + E + "[u");
  EXPECT_EQ(s.text(1), "Hx");  // the half-read sequence was dropped
  EXPECT_EQ(s.screen.attribute(), 7);
  EXPECT_FALSE(s.screen.insertMode());
  EXPECT_EQ(s.screen.row(), 1);  // saved cursor back at the top left
  EXPECT_EQ(s.screen.col(), 1);
}

// A clear of the window kept for later gives the screen, colour, cursor and
// modes of the clear at once: after texts kept or rendered, in the middle of
// a sequence, and in a window of all 25 rows.
TEST(LocalScreen, AClearKeptForLaterGivesTheSameScreenAsAClearAtOnce) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    for (int lastTextRow : {kLastTextRow, 25}) {
      Screen now(true, lastTextRow), later(true, lastTextRow);
      for (int text = 0; text < 12; ++text) {
        const std::string piece = randomStream(random, 1 + text % 3);
        now.screen.renderLater(piece);
        later.screen.renderLater(piece);
        if (text % 3 == 2) {
          now.screen.clearWindow();
          later.screen.clearWindowLater();
        }
        ASSERT_EQ(now.screen.attribute(), later.screen.attribute()) << "round " << round << " text " << text;
      }
      ASSERT_TRUE(now.screen.video() == later.screen.video()) << "round " << round;
      ASSERT_EQ(now.screen.row(), later.screen.row()) << "round " << round;
      ASSERT_EQ(now.screen.col(), later.screen.col()) << "round " << round;
      ASSERT_EQ(now.screen.insertMode(), later.screen.insertMode()) << "round " << round;
      ASSERT_EQ(now.screen.parser().state(), later.screen.parser().state()) << "round " << round;
      ASSERT_TRUE(later.statusRowsUntouched() || lastTextRow == 25) << "round " << round;
    }
  }
}

TEST(LocalScreen, SetCursorAndClearWindowMoveTheHardwareCursor) {
  Screen s;
  s.screen.setCursor(40, -2);
  EXPECT_EQ(s.screen.row(), kLastTextRow);
  EXPECT_EQ(s.screen.col(), 1);
  EXPECT_EQ(s.video.cursorRow, kLastTextRow);
  s.screen.render(E + "[44mx");
  s.screen.clearWindow();
  EXPECT_EQ(s.video.cursorRow, 1);
  EXPECT_EQ(s.video.cursorCol, 1);
  EXPECT_EQ(rowAttrs(s.video, kLastTextRow, 1, 2), "17 17");
  EXPECT_TRUE(s.statusRowsUntouched());
}

// A pattern of a pattern of ... each 255 times would be 255^n glyphs.
std::string nestedPattern(int levels, int count, const std::string& core = "A") {
  std::string p = core;
  for (int i = 0; i < levels; ++i) p = bytes({22, 25, int(p.size())}) + p + bytes({count});
  return p;
}

TEST(LocalScreen, HostileNestingLeavesAUsableScreen) {
  Screen s;
  s.screen.render(nestedPattern(4, 255, "\x0c" + E + "[44m" + bytes({22, 8, 99, 99}) + "#\r\n"));
  s.screen.render(E + "[0m" + E + "[Hok");
  EXPECT_EQ(s.text(1).substr(0, 2), "ok");
  EXPECT_EQ(s.screen.attribute(), 7);
  EXPECT_TRUE(s.statusRowsUntouched());
}

}  // namespace
}  // namespace vorda
