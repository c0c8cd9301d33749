// The output pipeline: colour sequences, cursor moves and the "@X" colour
// codes in each emulation, gathered output, and the way out.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fake/kit_harness.h"

namespace vorda {
namespace {

using fake::KitHarness;
using fake::KitOptions;

const std::string ESC = "\x1b";

// Puts the local screen (and so CurrentAttribute) on a colour, as the
// rendering of a colour command would.
void setAttribute(Terminal& kit, int attribute) { kit.ShowLocal(std::string{22, 1, char(attribute)}); }

struct ColorCase {
  Emulation emulation;
  int current;  // CurrentAttribute before
  int fg, bg;
  std::string expected;
};

TEST(ColorSequence, ComparesWithTheLocalScreensColourInEachEmulation) {
  const ColorCase cases[] = {
      // ANSI: bold when a bright colour follows a dark one, a reset the
      // other way round (which also clears the caller's background).
      {Emulation::Ansi, 0x1F, 7, 1, ESC + "[0m" + ESC + "[37m" + ESC + "[44m"},
      {Emulation::Ansi, 0x07, 14, 0, ESC + "[1m" + ESC + "[33m"},
      {Emulation::Ansi, 0x3B, 11, 3, ""},
      {Emulation::Ansi, 0x0C, 4, 0, ESC + "[0m" + ESC + "[31m"},
      {Emulation::Ansi, 0x07, 3, 0, ESC + "[36m"},
      {Emulation::Ansi, 0x07, 7, 4, ESC + "[41m"},
      {Emulation::Ansi, 0x0E, 15, 0, ESC + "[37m"},
      {Emulation::Ansi, 0x07, 7, 9, ESC + "[44m"},  // no blink in ANSI
      // AVATAR: one attribute command, nothing when the colour is already set.
      {Emulation::Avatar, 0x07, 14, 1, std::string{22, 1, 30}},
      {Emulation::Avatar, 0x1E, 14, 1, ""},
      {Emulation::Avatar, 0x07, 15, 9, std::string{22, 1, char(0x9F)}},
      {Emulation::Avatar, 0x07, 0, 0, std::string{22, 1, 0}},
      // Plain text never gets colours.
      {Emulation::Plain, 0x07, 14, 1, ""},
      // A negative code gets the ANSI colours.
      {Emulation::Negative, 0x07, 14, 0, ESC + "[1m" + ESC + "[33m"},
  };
  for (const ColorCase& c : cases) {
    KitHarness h({.emulation = c.emulation});
    setAttribute(h.kit, c.current);
    EXPECT_EQ(h.kit.ColorSequence(PcColor(c.fg), PcColor(c.bg)), c.expected)
        << "emulation " << int(c.emulation) << " current " << c.current << " request " << c.fg << "/" << c.bg;
  }
}

// The colour PrintCoded follows as it makes a text's colour changes is the
// one the local screen takes from the bytes sent, from every colour to
// every colour (backgrounds from 8 on included).
TEST(ColorSequence, AnsiChangesLeaveTheColourTheLocalScreenReads) {
  VideoBuffer video;
  LocalScreen screen(video);
  screen.reset(23, true);
  for (int current = 0; current < 256; ++current)
    for (int fg = 0; fg < 16; ++fg)
      for (int bg = 0; bg < 16; ++bg) {
        char bytes[kMostColorChange];
        uint8_t attribute = uint8_t(current);
        const char* end = PutAnsiColorChange(bytes, attribute, fg, bg);
        const std::string_view change(bytes, size_t(end - bytes));
        std::string appended;
        AppendAnsiColorChange(appended, current, fg, bg);
        ASSERT_EQ(appended, change);
        ASSERT_EQ(attribute, screen.colourAfter(change, uint8_t(current))) << current << " " << fg << " " << bg;
      }
}

TEST(SetColor, SendsTheSameColourOnlyOnce) {
  for (const Emulation emulation : {Emulation::Ansi, Emulation::Avatar}) {
    KitHarness h({.remote = true, .emulation = emulation});
    const std::string before = h.Sent();
    h.kit.SetColor(PcColor::Yellow, PcColor::Blue);
    const std::string once = h.Sent();
    h.kit.SetColor(PcColor::Yellow, PcColor::Blue);
    EXPECT_GT(once.size(), before.size()) << int(emulation);
    EXPECT_EQ(h.Sent(), once) << int(emulation);
    EXPECT_EQ(h.kit.CurrentAttribute(), 0x1E) << int(emulation);
  }
}

struct GotoCase {
  Emulation emulation;
  int fromRow, fromCol;  // the local cursor before
  int row, col;
  std::string expected;
  int endRow, endCol;
};

TEST(GotoRowCol, MovesInEachEmulationAndOnlyDownAndRightInPlainText) {
  const GotoCase cases[] = {
      {Emulation::Ansi, 1, 1, 12, 40, ESC + "[12;40H", 12, 40},
      {Emulation::Ansi, 1, 1, 30, 90, ESC + "[30;90H", 23, 80},  // sent unchanged, clamped locally
      {Emulation::Avatar, 1, 1, 12, 40, std::string{22, 8, 12, 40}, 12, 40},
      // Plain text: line ends down to the row, then blanks up to one column
      // past the one asked for.
      {Emulation::Plain, 1, 1, 3, 5, "\r\n\r\n     ", 3, 6},
      {Emulation::Plain, 5, 10, 5, 12, "   ", 5, 13},
      {Emulation::Plain, 5, 10, 2, 12, "   ", 5, 13},  // a row above: no line ends
      {Emulation::Plain, 5, 10, 2, 5, "", 5, 10},       // above and to the left: nothing
      {Emulation::Negative, 1, 1, 2, 3, "\r\n   ", 2, 4},  // a negative code moves as plain text
  };
  for (const GotoCase& c : cases) {
    KitHarness h({.remote = true, .emulation = c.emulation});
    h.kit.Local().setCursor(c.fromRow, c.fromCol);
    const size_t before = h.Sent().size();
    h.kit.GotoRowCol(c.row, c.col);
    EXPECT_EQ(h.Sent().substr(before), c.expected) << int(c.emulation) << " to " << c.row << "," << c.col;
    EXPECT_EQ(h.kit.Local().row(), c.endRow) << int(c.emulation) << " to " << c.row << "," << c.col;
    EXPECT_EQ(h.kit.Local().col(), c.endCol) << int(c.emulation) << " to " << c.row << "," << c.col;
  }
}

// A line that keeps every send apart, to count them.
class SendLog final : public NoLine {
 public:
  void send(std::string_view bytes) override { sends.emplace_back(bytes); }
  std::vector<std::string> sends;
};

struct CodedCase {
  Emulation emulation;
  std::string text;
  std::vector<std::string> pieces;  // after the cursor move
};

// The cursor move and every piece of the text leave in one send.
TEST(PrintCoded, TurnsColourCodesIntoColourCommandsAndSendsTheMoveAndTheTextAsOne) {
  const CodedCase cases[] = {
      {Emulation::Ansi, "@X0EHELLO @X0FWORLD", {ESC + "[1m" + ESC + "[33m", "HELLO ", ESC + "[37m", "WORLD"}},
      {Emulation::Avatar, "@X1FHi", {std::string{22, 1, 0x1F}, "Hi"}},
      {Emulation::Avatar, "@X8Ab", {std::string{22, 1, char(0x8A)}, "b"}},  // background 8 blinks in AVATAR
      {Emulation::Ansi, "a@xb", {"a", "xb"}},                             // lower-case x is no code
      {Emulation::Ansi, "a@Qb", {"a", "Qb"}},                             // the "@" alone is dropped
      {Emulation::Ansi, "@@X04z", {ESC + "[31m", "z"}},                   // a second "@" starts the code
      {Emulation::Ansi, "ab@X", {"ab"}},                                  // codes cut short are dropped
      {Emulation::Ansi, "ab@X0", {"ab"}},
      {Emulation::Ansi, "@X0e!", {ESC + "[1m" + ESC + "[33m", "!"}},  // lower-case hexadecimal digit
      {Emulation::Ansi, "@X0Z!", {ESC + "[30m", "!"}},                // not a digit: colour 0
      {Emulation::Ansi, "@XZ7!", {"!"}},                              // background not a digit: 0
      {Emulation::Plain, "@X0EHi@X0F!", {"Hi", "!"}},
  };
  for (const CodedCase& c : cases) {
    fake::FakePlatform fp;
    SendLog log;
    Platform platform{fp.clock, fp.calendar, fp.console, log, fp.waiter};
    Terminal kit(platform);
    KitSettings settings = fake::TypicalKitSettings({.remote = true, .emulation = c.emulation});
    kit.StartTerminal(settings);
    setAttribute(kit, 7);  // colour 7 on 0 is already set: no colour send
    log.sends.clear();
    kit.PrintCoded(c.text, 1, 1, PcColor::LightGray, PcColor::Black);
    // To (1, 1) from (1, 1): plain text moves right by a blank.
    std::string expected = c.emulation == Emulation::Ansi     ? ESC + "[1;1H"
                           : c.emulation == Emulation::Avatar ? std::string{22, 8, 1, 1}
                                                              : " ";
    for (const std::string& piece : c.pieces) expected += piece;
    EXPECT_EQ(log.sends, std::vector<std::string>{expected}) << c.text;
  }
}

// A colour code or a byte that keeps the colour, wherever it stands among
// plain characters (the kit takes them sixteen at a time), makes what it
// stands for.
TEST(PrintCoded, MakesEachCodeAndControlWhereverItStands) {
  const std::string specials[] = {"@X1E", "\r", "\n", "\t", "\b", "@", "@X", "x"};
  for (size_t length = 0; length <= 36; ++length)
    for (size_t at = 0; at <= length; ++at)
      for (const std::string& special : specials) {
        std::string text(length, 'a');
        text.insert(at, special);
        KitHarness h({.remote = true});
        const std::string before = h.Sent();
        const std::string colour = h.kit.ColorSequence(PcColor::White, PcColor::Black);
        h.kit.PrintCoded(text, 3, 7, PcColor::White, PcColor::Black);
        int attribute = 15;
        ASSERT_EQ(h.Sent().substr(before.size()), colour + ESC + "[3;7H" + AnsiFromColorCodes(text, attribute))
            << length << " " << at << " " << special;
      }
}

TEST(PrintCoded, RendersTheSameTextOnTheLocalScreen) {
  KitHarness h;
  h.kit.PrintCoded("@X0EWORD@X1F!", 3, 5, PcColor::LightGray, PcColor::Black);
  EXPECT_EQ(h.Row(3), "    WORD!");
  EXPECT_EQ(h.kit.Video().at(3, 5).attr, 0x0E);
  EXPECT_EQ(h.kit.Video().at(3, 9).attr, 0x1F);
}

// PrintCoded checks the caller's clock once, after its colour change: the
// same bytes, screen, colour and way out as a check after every piece, when
// the clock has moved on to the time warning or past the limit before it;
// also with a text that changes the colour itself, and with the local
// screen deaf to AVATAR codes.
TEST(PrintCoded, ChecksTheClockAsAfterEveryPiece) {
  for (const std::string mid : {"", "\x1b[5m", "\f"})
    for (const bool localAvatar : {true, false}) {
      // The first code repeats the colour given, which a local screen deaf to
      // AVATAR codes does not have.
      const std::string text = "@X17@X0ERow " + mid + "@X1F12@X0B of@ the screen";
      // Each piece on its own, with its own clock check.
      auto pieceByPiece = [&](Terminal& kit) {
        kit.SetColor(PcColor::LightGray, PcColor::Blue);
        kit.GotoRowCol(4, 3);
        kit.SetColor(PcColor::LightGray, PcColor::Blue);
        kit.SetColor(PcColor::Yellow, PcColor::Black);
        kit.SendText("Row " + mid);
        kit.SetColor(PcColor::White, PcColor::Blue);
        kit.SendText("12");
        kit.SetColor(PcColor::LightCyan, PcColor::Black);
        kit.SendText(" of");
        kit.SendText(" the screen");
      };
      // Three minutes, the warning under 120 seconds: 1084 ticks on; the limit
      // 3258 ticks, and 28 past it the time has run out.
      for (const Emulation emulation : {Emulation::Plain, Emulation::Ansi, Emulation::Avatar, Emulation::Negative}) {
        for (uint64_t ticks : {0, 1084, 3258 + 28}) {
          std::string sent[2], screen[2];
          int colour[2] = {0, 0};
          bool ended[2] = {false, false};
          for (int way = 0; way < 2; ++way) {
            KitHarness h({.remote = true, .emulation = emulation, .minutes = 3}, false);
            KitSettings settings = fake::TypicalKitSettings(h.options);
            settings.lowTimeWarningSeconds = 120;
            settings.localAvatar = localAvatar;
            h.Start(settings);
            h.fake.clock.advance(ticks);
            try {
              way == 0 ? h.kit.PrintCoded(text, 4, 3, PcColor::LightGray, PcColor::Blue) : pieceByPiece(h.kit);
            } catch (const ProgramExit&) {
              ended[way] = true;
            }
            sent[way] = h.Sent();
            colour[way] = h.kit.CurrentAttribute();
            for (int row = 1; row <= 25; ++row) screen[way] += h.Row(row) + "\n";
          }
          const std::string what = std::to_string(int(emulation)) + " " + std::to_string(ticks) + " " +
                                   std::to_string(mid.size()) + " " + std::to_string(localAvatar);
          EXPECT_EQ(sent[0], sent[1]) << what;
          EXPECT_EQ(screen[0], screen[1]) << what;
          EXPECT_EQ(colour[0], colour[1]) << what;
          EXPECT_EQ(ended[0], ended[1]) << what;
          EXPECT_EQ(ended[0], ticks > 3258) << what;
        }
      }
    }
}

// What a screen's texts make given whole and given one by one: the bytes
// sent, the local screen, the colour and whether the call ended.
struct ScreenOutcome {
  std::string sent, rows;
  int colour = 0;
  bool ended = false;
  bool operator==(const ScreenOutcome&) const = default;
};

ScreenOutcome PrintScreen(const std::vector<CodedText>& screen, bool whole, Emulation emulation, uint64_t ticks) {
  KitHarness h({.remote = true, .emulation = emulation, .minutes = 3}, false);
  KitSettings settings = fake::TypicalKitSettings(h.options);
  settings.lowTimeWarningSeconds = 120;
  h.Start(settings);
  h.fake.clock.advance(ticks);
  ScreenOutcome outcome;
  try {
    if (whole) {
      h.kit.PrintCodedScreen(screen);
    } else {
      for (const CodedText& t : screen) h.kit.PrintCoded(t.text, t.row, t.col, t.fg, t.bg);
    }
  } catch (const ProgramExit&) {
    outcome.ended = true;
  }
  outcome.sent = h.Sent();
  outcome.colour = h.kit.CurrentAttribute();
  for (int row = 1; row <= 25; ++row) outcome.rows += h.Row(row) + "\n";
  return outcome;
}

// A screen's texts given whole make what they make given one by one, with
// the time warning or the end of the time due at the first of them, with
// texts that change the colour themselves among them (early, or after a
// long plain start), a control character as a code's digit, and with more
// of them than the kit makes at once.
TEST(PrintCodedScreen, MakesWhatItsTextsMakeOneByOne) {
  std::vector<std::string> texts = {"@X5D" + std::string(76, char(0xB1)),
                                    "@X0EWORD@X1F!",
                                    "Row \x1b[5m@X0Bblinks",
                                    "",
                                    "@X07plain\r\n\tand\b tabbed",
                                    std::string(20, '=') + "@X0C" + std::string(17, '-') + "\f@X0Dafter a clear",
                                    "ab@X\f7cd",
                                    "cut @X0"};
  for (int row = 1; row <= 23; ++row) texts.push_back("@X0B" + std::string(60, '#') + "@X03#@X0B##@X3B" + "  ");
  std::vector<CodedText> screen;
  for (size_t i = 0; i < texts.size(); ++i)
    screen.push_back({texts[i], int(i % 23) + 1, int(i % 7) + 1, PcColor(i % 16), PcColor(i % 3)});
  for (const Emulation emulation : {Emulation::Plain, Emulation::Ansi, Emulation::Avatar, Emulation::Negative})
    for (const uint64_t ticks : {0, 1084, 3258 + 28})
      EXPECT_EQ(PrintScreen(screen, true, emulation, ticks), PrintScreen(screen, false, emulation, ticks))
          << int(emulation) << " " << ticks;
}

// The same for screens of texts drawn at random from the bytes that matter.
TEST(PrintCodedScreen, MakesWhatRandomTextsMakeOneByOne) {
  const std::string alphabet = std::string("aZ @@@XXX0123789BF\r\n\b\t\f\x1b[;m") + char(0xB1) + char(22) + char(1);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> texts(1 + next(5));
    for (std::string& text : texts) {
      const uint32_t length = next(3) == 0 ? 16 + next(40) : next(16);
      for (uint32_t i = 0; i < length; ++i) text += alphabet[next(uint32_t(alphabet.size()))];
    }
    std::vector<CodedText> screen;
    for (const std::string& text : texts)
      screen.push_back({text, int(1 + next(23)), int(1 + next(80)), PcColor(next(16)), PcColor(next(8))});
    const Emulation emulation = round % 2 ? Emulation::Ansi : Emulation::Avatar;
    ASSERT_EQ(PrintScreen(screen, true, emulation, 0), PrintScreen(screen, false, emulation, 0)) << round;
  }
}

// A screen shown again and again through a MadeScreen makes what it makes
// when it is made every time: from the colour it was made from and from
// another, over texts kept and after a clear, with the time warning and
// the end of the time due as it is shown, after a sequence left unfinished,
// in insert mode and after the kit is started again in another emulation.  Its texts are
// made only when they must be.
TEST(PrintCodedScreen, AMadeScreenSentAgainMakesWhatItsTextsMake) {
  std::vector<std::string> texts = {"@X0EWORD@X1F!", "plain\r\n\tand\b tabbed", "cut @X0"};
  for (int row = 1; row <= 23; ++row) texts.push_back("@X0B" + std::string(60, '#') + "@X03#@X0B##@X3B" + "  ");
  std::vector<CodedText> screen;
  for (size_t i = 0; i < texts.size(); ++i)
    screen.push_back({texts[i], int(i % 23) + 1, int(i % 7) + 1, PcColor(i % 16), PcColor(i % 3)});
  using Step = void (*)(KitHarness&);
  const std::vector<Step> between = {
      [](KitHarness&) {},
      [](KitHarness&) {},
      [](KitHarness& h) { h.kit.SetColor(PcColor::Yellow, PcColor::Blue); },
      [](KitHarness&) {},
      [](KitHarness& h) { h.kit.ClearScreen(); },
      [](KitHarness&) {},
      [](KitHarness& h) { h.fake.clock.advance(1084); },
      [](KitHarness&) {},
      [](KitHarness& h) { h.kit.SendText("\x1b["); },
      [](KitHarness&) {},
      [](KitHarness& h) { h.kit.ShowLocal("\x16\x09"); },  // AVATAR's insert mode, on the local screen
      [](KitHarness&) {},
      [](KitHarness& h) {
        KitSettings settings = fake::TypicalKitSettings(h.options);
        settings.emulation = Emulation::Avatar;
        h.Start(settings);
        h.kit.SetColor(PcColor::LightCyan, PcColor::Cyan);  // the colour the screen ends in
      },
      [](KitHarness&) {},
      [](KitHarness&) {},
      [](KitHarness& h) { h.fake.clock.advance(3258 + 28); },
  };
  for (const Emulation emulation : {Emulation::Ansi, Emulation::Avatar, Emulation::Plain}) {
    ScreenOutcome outcome[2];
    int made = 0;
    for (int way = 0; way < 2; ++way) {
      KitHarness h({.remote = true, .emulation = emulation, .minutes = 3}, false);
      KitSettings settings = fake::TypicalKitSettings(h.options);
      settings.lowTimeWarningSeconds = 120;
      h.Start(settings);
      MadeScreen kept;
      try {
        for (size_t step = 0; step < between.size(); ++step) {
          between[step](h);
          if (way == 0) {
            h.kit.PrintCodedScreen(kept, [&] {
              ++made;
              return screen;
            });
          } else {
            h.kit.PrintCodedScreen(screen);
          }
          outcome[way].sent += h.Sent() + "|";
          outcome[way].rows += std::to_string(h.kit.CurrentAttribute()) + " ";
        }
      } catch (const ProgramExit&) {
        outcome[way].ended = true;
      }
      outcome[way].sent += h.Sent();
      outcome[way].colour = h.kit.CurrentAttribute();
      for (int row = 1; row <= 25; ++row) outcome[way].rows += h.Row(row) + "\n";
    }
    EXPECT_EQ(outcome[0], outcome[1]) << int(emulation);
    EXPECT_TRUE(outcome[0].ended) << int(emulation);
    if (emulation != Emulation::Plain) {
      EXPECT_LT(made, int(between.size()) - 1) << int(emulation);
    }
  }
}

// The local screen keeps a made screen's bytes where they stand: a kit
// looked at after every step and one looked at only at the end show the
// same screen, with made screens shown again and again (more of them than
// it keeps in place at once), texts between them, a made screen whose texts
// change or that goes while its bytes are kept, and clears.
TEST(PrintCodedScreen, AMadeScreenKeptWhereItStandsShowsWhatWasSent) {
  struct Side {
    KitHarness h{{.remote = true}};
    std::string menuText = "@X0E[P]@X07lay";
    std::vector<CodedText> menu() const { return {{menuText, 20, 5, PcColor::LightGray, PcColor::Black}}; }
    MadeScreen menuScreen;
    std::unique_ptr<MadeScreen> title = std::make_unique<MadeScreen>();
  };
  const std::string rule = "@X0A" + std::string(70, '-');
  const std::vector<CodedText> title = {{"@X0FWORD @X0Bof the day", 2, 30, PcColor::White, PcColor::Black},
                                        {rule, 3, 5, PcColor::White, PcColor::Black}};
  using Step = void (*)(Side&, const std::vector<CodedText>&);
  const Step steps[] = {
      [](Side& s, const std::vector<CodedText>&) { s.h.kit.PrintCodedScreen(s.menuScreen, [&] { return s.menu(); }); },
      [](Side& s, const std::vector<CodedText>& t) { s.h.kit.PrintCodedScreen(*s.title, [&] { return t; }); },
      [](Side& s, const std::vector<CodedText>&) { s.h.kit.PrintCoded("@X0Cin between", 7, 9, PcColor::White, PcColor::Blue); },
      [](Side& s, const std::vector<CodedText>&) {
        s.menuText += "@X0Bx";
        s.menuScreen.Forget();
      },
      [](Side& s, const std::vector<CodedText>&) { s.title = std::make_unique<MadeScreen>(); },
      [](Side& s, const std::vector<CodedText>&) { s.h.kit.ClearScreen(); },
  };
  uint32_t seed = 777;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 200; ++round) {
    Side each, end;
    for (int step = 0; step < 20; ++step) {
      const Step s = steps[next(uint32_t(std::size(steps)))];
      s(each, title);
      s(end, title);
      (void)each.h.kit.Video();
    }
    ASSERT_TRUE(each.h.kit.Video() == end.h.kit.Video()) << round;
    ASSERT_EQ(each.h.Sent(), end.h.Sent()) << round;
  }
}

// The kit makes a screen's bytes where the local screen keeps them, and the
// line may write them from there at its next flush: whatever the kit does
// meanwhile (more texts than the local screen keeps, a clear, a made screen
// remade or gone), a line that takes held bytes only at its flush receives
// what a line that copies them at once does, and the screens agree.
TEST(PrintCodedScreen, BytesHeldWhereTheyAreMadeLeaveAsMade) {
  struct Side {
    explicit Side(bool holds) { h.fake.fakeLine.holdsBytes = holds; }
    KitHarness h{{.remote = true}};
    MadeScreen menuScreen;
    std::unique_ptr<MadeScreen> title = std::make_unique<MadeScreen>();
  };
  uint32_t seed = 2027;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const std::string rule = "@X0A" + std::string(76, '=');
  for (int round = 0; round < 150; ++round) {
    Side holding(true), copying(false);
    for (int step = 0; step < 60; ++step) {
      // Each round starts with the title made (shown twice), so that it is
      // then sent as it stands and kept so by the local screen.
      const uint32_t what = step < 4 ? (step % 2 == 0 ? 5 : 9) : next(11);
      const int row = 1 + int(next(23)), col = 1 + int(next(40)), length = 20 + int(next(300));
      const std::string prompt = "@X0E" + std::string(size_t(length), char('a' + next(26))) + "@X07.";
      std::vector<CodedText> title;
      for (int r = 1; r <= 24; ++r) title.push_back({rule, r, 1, PcColor::White, PcColor::Black});
      const std::vector<CodedText> menu = {{"@X0E[P]@X07lay", 20, 5, PcColor::LightGray, PcColor::Black}};
      for (Side* side : {&holding, &copying}) {
        Terminal& kit = side->h.kit;
        if (what < 5) kit.PrintCoded(prompt, row, col, PcColor::White, PcColor::Black);
        else if (what == 5) kit.PrintCodedScreen(*side->title, [&] { return title; });
        else if (what == 6) kit.PrintCodedScreen(side->menuScreen, [&] { return menu; });
        else if (what == 7 || what == 10) side->title = std::make_unique<MadeScreen>();
        else if (what == 8) kit.ClearScreen();
        else kit.Flush();
      }
    }
    holding.h.kit.Flush();
    copying.h.kit.Flush();
    ASSERT_EQ(holding.h.fake.fakeLine.written, copying.h.fake.fakeLine.written) << round;
    ASSERT_TRUE(holding.h.kit.Video() == copying.h.kit.Video()) << round;
  }
}

TEST(Output, ElementaryTextsReachBothSides) {
  KitHarness h({.remote = true});
  const size_t before = h.Sent().size();
  h.kit.SendLine("one");
  h.kit.SendNewLines(2);
  h.kit.SendNewLines(0);
  h.kit.SendText("ab");
  h.kit.EraseBack(1);
  h.kit.EraseBack(-1);
  h.kit.RingBell();
  h.kit.SendRemote("r");
  h.kit.ShowLocal("L");
  EXPECT_EQ(h.Sent().substr(before), "one\r\n\r\n\r\nab\b \b\ar");
  EXPECT_EQ(h.Row(1), "one");
  EXPECT_EQ(h.Row(4), "aL");
  EXPECT_EQ(Terminal::NumberText(-5), "-5");
  EXPECT_EQ(Terminal::NumberText(12), "12");
}

TEST(ClearScreen, SendsTheEmulationsClearAndRepaintsTheStatusBar) {
  for (const Emulation emulation : {Emulation::Plain, Emulation::Ansi, Emulation::Avatar, Emulation::Negative}) {
    KitHarness h({.remote = true, .emulation = emulation});
    h.kit.SendText("junk");
    h.kit.Local().video().write(25, 1, "XXXX", 7);
    const size_t before = h.Sent().size();
    h.kit.ClearScreen();
    const std::string expected = emulation == Emulation::Ansi ? ESC + "[0m" + ESC + "[2J" : "\f";
    EXPECT_EQ(h.Sent().substr(before), expected) << int(emulation);
    EXPECT_EQ(h.Row(1), "") << int(emulation);
    EXPECT_EQ(h.Row(25).substr(0, 12), " Test Caller") << int(emulation);
    // The form feed leaves the local screen in cyan.
    EXPECT_EQ(h.kit.CurrentAttribute(), emulation == Emulation::Ansi ? 7 : 3) << int(emulation);
  }
}

TEST(Output, IsGatheredAndLeavesInOneWriteWhenTheDoorWaits) {
  KitHarness h({.remote = true});
  for (int row = 1; row <= 23; ++row)
    h.kit.PrintCoded("@X0ERow @X0F" + Terminal::NumberText(row) + "@X0B of the screen", row, 1,
                     PcColor::LightGray, PcColor::Black);
  EXPECT_EQ(h.fake.fakeLine.writes, 0);
  h.fake.console.type("k", h.fake.clock.now() + 100);
  EXPECT_EQ(h.kit.WaitKey(), "k");
  EXPECT_EQ(h.fake.fakeLine.writes, 1);
  EXPECT_TRUE(h.fake.fakeLine.pending.empty());
  EXPECT_NE(h.fake.fakeLine.written.find("Row " + ESC + "[37m23"), std::string::npos);
}

TEST(LeaveDoor, RaisesTheArmedEventOnceThenClosesAndEnds) {
  KitHarness h({.remote = true});
  h.kit.ArmDoorEnding();
  EXPECT_THROW(h.kit.LeaveDoor(), DoorEndingEvent);
  EXPECT_FALSE(h.kit.DoorEndingArmed());
  EXPECT_EQ(h.fake.fakeLine.closes, 0);
  EXPECT_EQ(h.Row(25), std::string(28, ' ') + "  Returning to BBS...");
  EXPECT_TRUE(h.fake.fakeLine.written.ends_with(ESC + "[0m"));
  try {
    h.kit.LeaveDoor();
    FAIL() << "LeaveDoor returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(h.fake.fakeLine.closes, 1);
  EXPECT_TRUE(h.fake.fakeLine.pending.empty());
}

TEST(LeaveDoor, PlainTextGetsNoResetAndALocalSessionAClearedScreen) {
  KitHarness remote({.remote = true, .emulation = Emulation::Plain});
  EXPECT_THROW(remote.kit.LeaveDoor(), ProgramExit);
  EXPECT_EQ(remote.fake.fakeLine.written.find(ESC), std::string::npos);

  KitHarness local;
  local.kit.SendText("something");
  EXPECT_THROW(local.kit.LeaveDoor(), ProgramExit);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(local.Row(row), "") << row;
  EXPECT_EQ(local.kit.Video().cursorRow, 1);
  EXPECT_EQ(local.kit.Video().cursorCol, 1);
}

// A call without a sysop's screen draws nothing: the local screen keeps its
// texts and the status bar its redraw until the video buffer is looked at,
// and that look (Video()) finds what a console that drew at every wait saw.
// Anything that looked at the screen during the call, through the accessors
// that settle it, would draw; anything whose bytes to the caller depended on
// cells read without them would send differently from the drawn call.
TEST(Output, ACallWithoutAConsoleDrawsNothingUntilTheScreenIsLookedAt) {
  const std::vector<CodedText> menu = {{"@X0FWORD @X0Bof the day", 2, 30, PcColor::White, PcColor::Black},
                                       {"@X0E[P]@X07lay  @X0E[Q]@X07uit", 20, 5, PcColor::LightGray, PcColor::Black}};
  auto play = [&](KitHarness& h) {
    MadeScreen made;
    for (int round = 0; round < 3; ++round) {
      h.kit.ClearScreen();
      h.kit.PrintCodedScreen(made, [&] { return menu; });
      for (int row = 4; row <= 12; ++row)
        h.kit.PrintCoded("@X0ARow @X0F" + Terminal::NumberText(row) + "@X0B\tof the grid", row, 3,
                         PcColor::LightGray, PcColor::Black);
      h.kit.SetColor(PcColor::Yellow, PcColor::Blue);
      h.kit.GotoRowCol(22, 1);
      h.kit.SendLine("Your word?");
      h.kit.EraseBack(2);
      h.fake.console.type("k", h.fake.clock.now() + 100);
      EXPECT_EQ(h.kit.WaitKey(), "k");
      h.fake.clock.advance(1100);  // the time field's minute changes
    }
  };
  KitHarness seen({.remote = true});
  KitHarness unseen({.remote = true}, false);
  unseen.fake.console.drawing = false;
  unseen.Start();
  play(seen);
  play(unseen);
  EXPECT_GT(seen.kit.Local().draws(), 0u);
  EXPECT_EQ(unseen.kit.Local().draws(), 0u);
  EXPECT_EQ(unseen.fake.console.presents, 0);
  EXPECT_EQ(unseen.Sent(), seen.Sent());
  EXPECT_TRUE(unseen.kit.Video() == seen.kit.Video());
  EXPECT_GT(unseen.kit.Local().draws(), 0u);
}

}  // namespace
}  // namespace vorda
