// The local screen against a real terminal emulator: each text is rendered
// by LocalScreen and by pyte (tests/terminal/pyte_render.py, 80 x 23, the
// door's text window), and the two must show the same characters in the
// same PC colours, with the cursor in the same place.
//
// An ANSI-BBS terminal and a VT100 differ by nature in a few places.  Each
// such text names its Difference and gives the VT100 bytes that do what the
// ANSI-BBS terminal does; the test checks both that pyte shows the plain
// text differently (the difference is real) and that it shows the VT100
// bytes exactly as the local screen shows the text.

#include "terminal/local_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/cp437.h"

namespace vorda {
namespace {

constexpr int kRows = 23;
constexpr int kCols = 80;
const std::string E = "\x1b";

enum class Difference {
  None,
  // ESC [ 2 J homes the cursor on an ANSI-BBS terminal; a VT100 leaves it.
  ClearHomesCursor,
  // Any ESC [ J clears the whole window (and homes); a VT100 reads 0 and 1
  // as "below" and "above the cursor".
  AnyJClearsWindow,
  // Any ESC [ K clears to the end of the line; a VT100 reads 1 and 2 as
  // "to the start" and "the whole line".
  AnyKClearsToEnd,
  // A glyph in column 80 moves the cursor to the next line at once (and
  // scrolls on the last row); a VT100 holds a pending wrap until the next
  // glyph, so a CR LF right after it does not give an empty line.
  NoPendingWrap,
  // A scroll fills the new line in the current colour, as the PC's BIOS
  // scroll does; pyte's new line has the default colours.
  ScrollFillsInCurrentColour,
  // Form feed clears the window in cyan and leaves cyan; a VT100 reads it as
  // a line feed.
  FormFeedClearsInCyan,
  // Backspace erases the cell it moves onto; a VT100 only moves.
  BackspaceErases,
  // Tab goes to column (column div 8) x 8 + 8; a VT100 to the next of 9, 17, ...
  TabStops,
  // An empty parameter is skipped, not read as a default: ESC [ ; 5 H is
  // row 5, column 1.
  EmptyParameterSkipped,
  // ESC followed by anything but "[" is dropped and the next character read
  // afresh: a letter is shown, a second ESC starts a new sequence.  A VT100
  // takes ESC and that character as an escape sequence of their own.
  StrayEscapeShowsCharacter,
  // An unknown final character ends the sequence and is shown, with the
  // rest; a VT100 reads private sequences such as ESC [ ? 25 h.
  UnknownFinalShown,
  // ESC [ M F ... 14 is ANSI music, swallowed; a VT100 deletes lines.
  AnsiMusic,
  // ESC [ s and ESC [ u save and restore the cursor; pyte knows only ESC 7, ESC 8.
  CsiSaveRestore,
  // A number stops at four digits: a fifth abandons the sequence and shows
  // the digits; a VT100 takes any length.
  LongNumberAbandoned,
  // At most ten parameters are kept; a VT100 uses them all.
  AtMostTenParameters,
  // Only 0, 1, 5, 7, 30..37 and 40..47 set colours; a VT100 also knows 39
  // and 49 (default colours) and 90..97 (bright colours).
  OnlyPcColourCodes,
  // ESC [ 5 m sets the blink bit, which the PC shows as a background of 8
  // and up; pyte has no blink.  Its comparison ignores that bit.
  BlinkBit,
};
// Not compared, because pyte cannot show them: the PC's glyphs for bytes 1
// to 31 and 127 (pyte drops control characters).  The kit never sends them
// to the screen.

struct Case {
  const char* name;
  std::string text;
  Difference difference = Difference::None;
  std::string vt100 = "";  // what a VT100 needs to show the same
};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string numberedLines(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + " of the scroll test\r\n";
  return out;
}

std::string allHighCharacters() {
  std::string out;
  for (int c = 0x80; c <= 0xFF; ++c) {
    out.push_back(char(c));
    if (c % 64 == 63) out += "\r\n";
  }
  return out;
}

// Texts as the kit sends them to an ANSI or plain-text caller.
const std::vector<Case> kKitTexts = {
    {"clear and draw", E + "[0m" + E + "[2J" + E + "[1;1HVORDA" + E + "[3;10Hword game"},
    {"colour changes",
     E + "[1m" + E + "[33mYellow " + E + "[37m" + E + "[44mWhite on blue " + E + "[0m" + E + "[37m" + E +
         "[44mGrey on blue " + E + "[1m" + E + "[36m" + E + "[46mCyan " + E + "[0m" + E + "[32mGreen"},
    {"every foreground",
     E + "[30mk" + E + "[34mb" + E + "[32mg" + E + "[36mc" + E + "[31mr" + E + "[35mm" + E + "[33my" + E +
         "[37mw" + E + "[1m" + E + "[30mK" + E + "[34mB" + E + "[32mG" + E + "[36mC" + E + "[31mR" + E +
         "[35mM" + E + "[33mY" + E + "[37mW"},
    {"every background",
     E + "[40m 0" + E + "[44m 1" + E + "[42m 2" + E + "[46m 3" + E + "[41m 4" + E + "[45m 5" + E +
         "[43m 6" + E + "[47m 7" + E + "[0m"},
    {"cursor moves and a box",
     E + "[0m" + E + "[2J" + E + "[3;10H" + cp437("┌──────┐") + E + "[4;10H" + cp437("│ ░▒▓█ │") + E +
         "[5;10H" + cp437("└──────┘") + E + "[12;40H*" + E + "[23;1Hbottom"},
    {"goto clamped", E + "[30;90H" + E + "[1;1Hx" + E + "[0;0Hy"},
    {"lines", "First line\r\nSecond line\r\n\r\nFourth"},
    {"text that wraps", repeat("0123456789", 12) + "\r\nafter"},
    {"scrolling", numberedLines(1, 40) + "last"},
    {"coloured text scrolling on a black background", E + "[1m" + E + "[33m" + numberedLines(1, 30) + "end"},
    {"erase back", "abc" + std::string("\b \b\b \b") + "X"},
    {"clear to end of line", E + "[44mabcdef" + E + "[1;3H" + E + "[K"},
    {"plain text cursor move", "\r\n\r\n\r\n" + std::string(12, ' ') + "Your choice"},
    {"code page 437", allHighCharacters()},
    {"game board",
     E + "[0m" + E + "[2J" + E + "[2;5H" + E + "[1m" + E + "[36m" + cp437("╔═══╦═══╗") + E + "[3;5H" +
         cp437("║") + E + "[33m A " + E + "[36m" + cp437("║") + E + "[33m B " + E + "[36m" + cp437("║") + E +
         "[4;5H" + cp437("╚═══╩═══╝") + E + "[0m" + E + "[37m"},
};

// Other texts: what a caller's keystrokes in chat or a bulletin may hold.
const std::vector<Case> kOtherTexts = {
    {"combined parameters", E + "[1;33;44mtext" + E + "[m plain"},
    {"reverse", E + "[7mrev" + E + "[0m " + E + "[1;33;44m" + E + "[7mrev"},
    {"f final and relative moves", E + "[5;10fx" + E + "[3Ay" + E + "[2Bz" + E + "[4Cw" + E + "[9Dv"},
    {"moves stop at the edges", E + "[99A" + E + "[99Dx" + E + "[99By" + E + "[1;1H" + E + "[99C"},
    {"line feed keeps the column", "ab\ncd\nef"},
    {"status report ignored", "a" + E + "[6nb"},
    {"cent sign is no CSI", "\x9b" "31mtext"},
    {"unknown colours ignored", E + "[32;4;99mx"},

    {"clear without goto", "old" + E + "[0m" + E + "[2JHello", Difference::ClearHomesCursor,
     "old" + E + "[0m" + E + "[2J" + E + "[HHello"},
    {"J 0", "abc\r\ndef" + E + "[1;2H" + E + "[Jx", Difference::AnyJClearsWindow, "abc\r\ndef" + E + "[2J" + E + "[Hx"},
    {"K 2", "abcdef" + E + "[1;3H" + E + "[2K", Difference::AnyKClearsToEnd, "abcdef" + E + "[1;3H" + E + "[K"},
    {"80 columns then CR LF", std::string(80, 'x') + "\r\nnext", Difference::NoPendingWrap,
     std::string(80, 'x') + "\r\n\r\nnext"},
    {"column 80 of the last row", "top" + E + "[23;1H" + std::string(80, 'y'), Difference::NoPendingWrap,
     "top" + E + "[23;1H" + std::string(80, 'y') + "\r\n"},
    {"goto clamped then a glyph", E + "[30;90Hx", Difference::NoPendingWrap, E + "[30;90Hx\r\n"},
    {"scroll on blue", E + "[44m" + E + "[23;1Hbottom\r\nx", Difference::ScrollFillsInCurrentColour,
     E + "[44m" + E + "[23;1Hbottom\r\n" + E + "[Kx"},
    {"form feed", E + "[1;31mabc\x0cxyz", Difference::FormFeedClearsInCyan,
     E + "[1;31mabc" + E + "[0;36m" + E + "[2J" + E + "[Hxyz"},
    {"lone backspace", "abc\b", Difference::BackspaceErases, "abc\b \b"},
    {"tab", "\tx\r\n1234567\ty", Difference::TabStops, E + "[1;8Hx\r\n1234567" + E + "[2;16Hy"},
    {"empty parameter", E + "[;5Hx", Difference::EmptyParameterSkipped, E + "[5;1Hx"},
    {"stray escape", "a" + E + "Xbc", Difference::StrayEscapeShowsCharacter, "aXbc"},
    {"esc esc [", "a" + E + E + "[5;5Hb", Difference::StrayEscapeShowsCharacter, "a" + E + "[5;5Hb"},
    {"private mode", E + "[?25hx", Difference::UnknownFinalShown, "?25hx"},
    {"music", "line 1\r\nline 2" + E + "[1;1Ha" + E + "[MFT120O3CDE\x0e" "b", Difference::AnsiMusic,
     "line 1\r\nline 2" + E + "[1;1Hab"},
    {"save and restore", E + "[5;5H" + E + "[s" + E + "[10;10Hx" + E + "[uy", Difference::CsiSaveRestore,
     E + "[5;5H" + E + "7" + E + "[10;10Hx" + E + "8y"},
    {"200-digit number", E + "[" + std::string(200, '1') + "H", Difference::LongNumberAbandoned,
     std::string(196, '1') + "H"},
    {"eleven parameters", E + "[1;31;0;0;0;0;0;0;0;0;44mx", Difference::AtMostTenParameters,
     E + "[1;31;0;0;0;0;0;0;0;0mx"},
    {"default and bright colours", E + "[31m" + E + "[39ma" + E + "[91mb" + E + "[44m" + E + "[49mc",
     Difference::OnlyPcColourCodes, E + "[31ma" + E + "[31mb" + E + "[44mc"},
    {"blink", E + "[5;36mblink", Difference::BlinkBit, E + "[36mblink"},
};

// A screen as four hex digits a cell (CP437 byte, foreground, background),
// one line a row, then the cursor: the form pyte_render.py prints.
struct Dump {
  std::vector<std::string> rows;
  std::string cursor;
};

Dump localDump(const std::string& text) {
  VideoBuffer video;
  LocalScreen screen(video);
  screen.reset(kRows, false);
  screen.render(text);
  Dump d;
  char cell[5];
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int col = 1; col <= kCols; ++col) {
      const Cell& c = video.at(row, col);
      std::snprintf(cell, sizeof cell, "%02x%x%x", c.ch, c.attr & 15, c.attr >> 4);
      line += cell;
    }
    d.rows.push_back(line);
  }
  d.cursor = "cursor " + std::to_string(screen.row()) + " " + std::to_string(screen.col());
  return d;
}

// Where the dumps differ, in words; empty when they agree.  The colour of a
// blank is only its background.
std::string compare(const Dump& local, const Dump& pyte, bool ignoreBlink) {
  std::ostringstream out;
  int shown = 0;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col) {
      std::string a = local.rows[size_t(row)].substr(size_t(col) * 4, 4);
      std::string b = pyte.rows[size_t(row)].substr(size_t(col) * 4, 4);
      if (ignoreBlink) a[3] = "0123456701234567"[std::stoi(a.substr(3), nullptr, 16)];
      bool blank = a.substr(0, 2) == "20" && b.substr(0, 2) == "20";
      bool same = blank ? a[3] == b[3] : a == b;
      if (!same && shown++ < 6)
        out << "row " << row + 1 << " col " << col + 1 << ": local " << a << ", pyte " << b << "\n";
    }
  if (shown > 6) out << "(" << shown << " cells differ)\n";
  if (local.cursor != pyte.cursor) out << "local " << local.cursor << ", pyte " << pyte.cursor << "\n";
  return out.str();
}

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class PyteDifferential : public ::testing::Test {
 protected:
  // Renders every text with pyte in one run of the script.  Returns false
  // (and skips the test) when /usr/bin/python3 or pyte is missing.
  bool renderWithPyte(const std::vector<std::string>& texts, std::vector<Dump>& dumps) {
    if (access("/usr/bin/python3", X_OK) != 0) {
      skip_ = "no /usr/bin/python3";
      return false;
    }
    auto input = std::filesystem::temp_directory_path() /
                 ("vorda_pyte_" + std::to_string(getpid()) + ".hex");
    {
      std::ofstream file(input);
      for (const auto& t : texts) file << hex(t) << "\n";
    }
    std::string command = "/usr/bin/python3 " VORDA_SOURCE_DIR "/tests/terminal/pyte_render.py '" +
                          input.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[65536];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    int status = pipe ? pclose(pipe) : -1;
    std::filesystem::remove(input);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
      skip_ = "pyte is not installed for /usr/bin/python3";
      return false;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "pyte_render.py failed";
    std::istringstream lines(output);
    for (size_t i = 0; i < texts.size(); ++i) {
      Dump d;
      std::string line;
      for (int row = 0; row < kRows && std::getline(lines, line); ++row) d.rows.push_back(line);
      std::getline(lines, d.cursor);
      EXPECT_EQ(d.rows.size(), size_t(kRows));
      if (d.rows.size() != size_t(kRows)) return false;
      dumps.push_back(d);
    }
    return true;
  }

  void check(const std::vector<Case>& cases) {
    std::vector<std::string> texts;
    for (const Case& c : cases) {
      texts.push_back(c.text);
      if (c.difference != Difference::None) texts.push_back(c.vt100);
    }
    std::vector<Dump> pyte;
    if (!renderWithPyte(texts, pyte)) {
      if (!skip_.empty()) GTEST_SKIP() << skip_;
      return;
    }
    size_t next = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Dump local = localDump(c.text);
      const Dump& plain = pyte[next++];
      if (c.difference == Difference::None) {
        EXPECT_EQ(compare(local, plain, false), "");
        continue;
      }
      bool ignoreBlink = c.difference == Difference::BlinkBit;
      EXPECT_NE(compare(local, plain, false), "") << "the difference is gone";
      EXPECT_EQ(compare(local, pyte[next++], ignoreBlink), "");
    }
  }

  std::string skip_;
};

TEST_F(PyteDifferential, KitTextsLookTheSame) { check(kKitTexts); }

TEST_F(PyteDifferential, OtherTextsLookTheSameOrDifferAsNamed) { check(kOtherTexts); }

}  // namespace
}  // namespace vorda
