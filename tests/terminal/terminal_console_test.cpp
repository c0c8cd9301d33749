// The sysop's console: Alt-key commands, the carrier watch, the shell and
// chat.  Only console keys are sysop commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fake/kit_harness.h"
#include "fake/kit_waits.h"
#include "platform/scan_codes.h"

namespace vorda {
namespace {

using fake::KitHarness;
using fake::KitOptions;

using namespace scan;

// Gives the leading blanks only, since ConsoleLog trims the trailing ones. A text of 31 characters
// gets (80 - 31) / 2 - 1 = 23 blanks. The text may have at most 78 characters: at 79 the unsigned
// subtraction would wrap.
std::string centred(const std::string& text) { return std::string((80 - text.size()) / 2 - 1, ' ') + text; }

// ---- Alt keys -------------------------------------------------------------

// The sysop's keys work in both kinds of wait: the any-key wait and the
// hot-key prompt of the menu and the game.
TEST(ConsolePoll, AltKeysDuringAKeyWaitAndAHotKeyPrompt) {
  enum Outcome { Continues, Ends, HangsUpAndEnds };
  struct Case {
    const char* what;
    ConsoleKey key;
    bool exitKeys;
    Outcome outcome;
  };
  const Case cases[] = {
      {"Alt-X", {std::string{'\0', char(kAltX)}, true, kAltX}, 1, Ends},
      {"Alt-X, exit keys off", {std::string{'\0', char(kAltX)}, true, kAltX}, 0, Continues},
      {"Alt-R", {std::string{'\0', char(kAltR)}, true, kAltR}, 1, Ends},
      {"Alt-R, exit keys off", {std::string{'\0', char(kAltR)}, true, kAltR}, 0, Continues},
      {"Alt-H, whatever the exit keys", {std::string{'\0', char(kAltH)}, true, kAltH}, 0, HangsUpAndEnds},
      {"Alt with a letter is used up", {std::string{'\0', char(kAltA)}, true, kAltA}, 1, Continues},
  };
  for (const bool hotKey : {false, true}) for (const Case& c : cases) {
    SCOPED_TRACE(hotKey ? "hot-key prompt" : "any-key wait");
    const auto wait = [hotKey](Terminal& kit) { return hotKey ? kit.WaitValidKey("K") : kit.WaitKey(); };
    KitHarness h({.remote = true}, false);
    KitSettings settings = fake::TypicalKitSettings(h.options);
    settings.exitKeys = c.exitKeys;
    h.Start(settings);
    h.kit.ArmDoorEnding();
    const uint64_t start = h.fake.clock.now();
    h.fake.console.push(c.key, start + 10);
    h.fake.console.type("k", start + 20);
    if (c.outcome == Continues) {
      EXPECT_EQ(wait(h.kit), hotKey ? "K" : "k") << c.what;
      EXPECT_TRUE(h.fake.fakeLine.dtr.empty()) << c.what;
    } else {
      EXPECT_THROW(wait(h.kit), DoorEndingEvent) << c.what;
      EXPECT_EQ(h.fake.fakeLine.dtr.size(), c.outcome == HangsUpAndEnds ? 2u : 0u) << c.what;
      EXPECT_EQ(h.fake.clock.now(), start + 10 + (c.outcome == HangsUpAndEnds ? 55 : 0)) << c.what;
    }
  }
}

TEST(ConsolePoll, BytesFromTheCallersLineAreNeverSysopCommands) {
  KitHarness h({.remote = true});
  h.kit.ArmDoorEnding();
  h.fake.fakeLine.receive(std::string("\x1bx\0-\0\x23", 6));  // ESC x, 0 + Alt-X's scan, 0 + Alt-H's
  std::string keys;
  // One byte per call: a zero from the line is not joined with the byte after it, whereas a local
  // extended key comes back as one two-character string.
  for (int i = 0; i < 6; ++i) keys += h.kit.WaitKey();
  EXPECT_EQ(keys, std::string("\x1bx\0-\0\x23", 6));
  EXPECT_TRUE(h.kit.DoorEndingArmed());
  EXPECT_TRUE(h.fake.fakeLine.dtr.empty());
}

TEST(ConsolePoll, TimeKeysMoveTheLimitBy60Ticks) {
  struct Case {
    std::vector<unsigned char> keys;
    bool timeKeys;
    int64_t shift;
  };
  const Case cases[] = {
      {{}, 1, 0},
      {{kAltEquals, kAltEquals}, 1, 120},
      {{kAltMinus}, 1, -60},
      {{kAltEquals}, 0, 0},
  };
  for (const Case& c : cases) {
    // Five minutes are 5460 ticks, well before the idle warning at 571 counted seconds (10278
    // ticks), so only the time limit can end the wait.
    KitHarness h({.minutes = 5}, false);
    KitSettings settings = fake::TypicalKitSettings(h.options);
    settings.timeKeys = c.timeKeys;
    h.Start(settings);
    const uint64_t start = h.fake.clock.now();
    for (unsigned char scan : c.keys) h.fake.console.alt(scan, start + 5);
    EXPECT_THROW(h.kit.WaitKey(), ProgramExit);
    // With no shift the wait ends 5460 - 18 + 28 = 5470 ticks after the start. Two Alt-= move that
    // to 5590, one Alt-minus to 5410.
    EXPECT_EQ(int64_t(h.fake.clock.now() - start), 5 * 1092 - 18 + 28 + c.shift) << c.keys.size();
  }
}

// ---- The carrier ------------------------------------------------------------

TEST(ConsolePoll, ALostCarrierIsNoticedAtOnceInEveryWait) {
  for (const fake::KitWait& c : fake::kEveryWait) {
    KitHarness call({.remote = true});
    call.kit.ArmDoorEnding();
    const uint64_t drop = call.fake.clock.now() + 100;
    call.fake.fakeLine.dropCarrier(drop);
    call.fake.fakeLine.receive("x", drop + 1);  // keys afterwards change nothing
    EXPECT_THROW(c.wait(call.kit), DoorEndingEvent) << c.what;
    EXPECT_EQ(call.fake.clock.now(), drop + 18) << c.what;  // the no-carrier message, then its wait
    const std::vector<std::string> rows = call.fake.console.bottomRows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2], centred("No Carrier, Communication Lost.")) << c.what;
    EXPECT_EQ(rows.back(), centred("  Returning to BBS...")) << c.what;
    EXPECT_TRUE(call.fake.fakeLine.dtr.empty()) << c.what;  // no hang-up after a lost carrier

    // The session's ending runs with its pauses cut short: the node is free
    // within two seconds of the loss.
    call.kit.Pause(5);
    EXPECT_EQ(call.fake.clock.now(), drop + 18) << c.what;
    EXPECT_THROW(call.kit.LeaveDoor(), ProgramExit) << c.what;
  }
}

// A modem hangs up only when DTR stays low long enough: the carrier
// dropping meanwhile does not cut the hang-up short.
TEST(HangUp, HoldsDtrLowItsFullTimeWhileTheCarrierDrops) {
  KitHarness call({.remote = true});
  const uint64_t start = call.fake.clock.now();
  call.fake.fakeLine.dropCarrier(start + 5);
  call.kit.HangUp();
  EXPECT_EQ(call.fake.clock.now(), start + 55);
  EXPECT_EQ(call.fake.fakeLine.dtr, (std::vector<bool>{false, true}));
}

TEST(ConsolePoll, WithTheCarrierWatchOffTheWaitGoesOn) {
  KitSettings settings = fake::TypicalKitSettings({.remote = true});
  settings.watchCarrier = false;
  KitHarness call({.remote = true}, false);
  call.Start(settings);
  call.fake.fakeLine.dropCarrier(call.fake.clock.now() + 100);
  call.fake.console.type("k", call.fake.clock.now() + 500);
  EXPECT_EQ(call.kit.WaitKey(), "k");
}

TEST(Waits, TheSysopSeesTheMinutesCountDownWhileAWaitSleeps) {
  KitHarness call({.remote = true});
  call.fake.console.type("k", call.fake.clock.now() + uint64_t(9.5 * 1092));
  EXPECT_EQ(call.kit.WaitKey(), "k");
  std::vector<std::string> fields;
  for (const std::string& row : call.fake.console.bottomRows())
    if (fields.empty() || fields.back() != row.substr(71)) fields.push_back(row.substr(71));
  EXPECT_EQ(fields, (std::vector<std::string>{" 20 min.", " 19 min.", " 18 min.", " 17 min.", " 16 min.", " 15 min.",
                                              " 14 min.", " 13 min.", " 12 min.", " 11 min."}));
}

// ---- The door's own commands and notes --------------------------------------

// A command the door adds reaches the door's data through what it captures
// and answers with a note that stands its seconds on the sysop's bottom
// row; the bar, the caller's name among it, comes back on its own while the
// wait goes on.  The key reaches neither the wait nor the caller.
TEST(ConsoleCommands, TheDoorsOwnCommandShowsATimedNote) {
  KitHarness h({.remote = true});
  int score = 40;
  ASSERT_TRUE(h.kit.AddConsoleCommand(
      {kAltS, [&] { h.kit.StatusNote("Test Caller: " + std::to_string(score) + " points this week", 3); }}));
  const uint64_t t = h.fake.clock.now();
  score = 55;  // read when the key comes, not when the command was added
  h.fake.console.alt(kAltS, t + 10);
  h.fake.console.type("k", t + 500);
  const size_t sentBefore = h.Sent().size();
  EXPECT_EQ(h.kit.WaitKey(), "k");
  EXPECT_EQ(h.Sent().size(), sentBefore);

  std::vector<std::pair<uint64_t, std::string>> bottom;
  for (const auto& shown : h.fake.console.shown) bottom.emplace_back(shown.tick, shown.screen.rowText(25).substr(0, 60));
  const auto note = std::find_if(bottom.begin(), bottom.end(), [](const auto& row) {
    return row.second.find("Test Caller: 55 points this week") != std::string::npos;
  });
  ASSERT_NE(note, bottom.end());
  EXPECT_EQ(note->first, t + 10);
  ASSERT_NE(note + 1, bottom.end());
  EXPECT_EQ((note + 1)->first, t + 10 + 54);  // three seconds of 18.2 ticks
  EXPECT_EQ((note + 1)->second.substr(0, 12), " Test Caller");
  EXPECT_EQ(h.Row(25).substr(0, 12), " Test Caller");
}

TEST(ConsoleCommands, AKeyThatIsAlreadyACommandCannotBeAddedAgain) {
  KitHarness h({.remote = true});
  int runs = 0;
  EXPECT_FALSE(h.kit.AddConsoleCommand({kAltX, [&] { ++runs; }}));
  EXPECT_TRUE(h.kit.AddConsoleCommand({kAltS, [&] { ++runs; }}));
  EXPECT_FALSE(h.kit.AddConsoleCommand({kAltS, [&] { ++runs; }}));
  h.fake.console.alt(kAltS, h.fake.clock.now() + 5);
  h.fake.console.alt(kAltX, h.fake.clock.now() + 10);
  EXPECT_THROW(h.kit.WaitKey(), ProgramExit);  // Alt-X is still the way back to the BBS
  EXPECT_EQ(runs, 1);
}

// A note gives way to a message that takes the row after it (a note about
// the installation stays until the bar is repainted): its end does not
// repaint the bar over that message.
TEST(StatusNote, GivesWayToALaterMessage) {
  KitHarness h({.remote = true});
  h.kit.StatusNote("A passing note", 1);
  h.kit.SysopNote("The letters file is damaged");
  h.fake.console.type("k", h.fake.clock.now() + 100);
  EXPECT_EQ(h.kit.WaitKey(), "k");
  const std::string note = centred("The letters file is damaged");
  EXPECT_EQ(h.Row(25).substr(0, note.size()), note);
}

// ---- The shell --------------------------------------------------------------

TEST(ConsolePoll, AltJRunsTheShellAndTheCallersClockKeepsRunning) {
  KitHarness call({.remote = true});
  const uint64_t start = call.fake.clock.now();
  call.fake.console.alt(kAltJ, start + 10);
  call.fake.console.type("k", start + 20);
  EXPECT_EQ(call.kit.WaitKey(), "k");
  const std::string sent = call.fake.fakeLine.written;
  EXPECT_NE(sent.find("\r\n\r\nThe Sysop has shelled to DOS...\r\n"), std::string::npos);
  EXPECT_NE(sent.find("\r\n\r\nThe Sysop has Returned from DOS, Thanks for Waiting!\r\n\r\n"), std::string::npos);
  EXPECT_EQ(sent.find("Type EXIT"), std::string::npos);  // local only
  // The shell starts on a cleared screen with its header, at the shell row.
  EXPECT_EQ(call.fake.console.atShell.rowText(2).substr(0, 25), "Sysop DOS Shell Function:");
  EXPECT_EQ(call.fake.console.atShell.rowText(4).substr(0, 27), "Type EXIT to return to door");
  EXPECT_EQ(call.fake.console.atShell.cursorRow, 5);
  EXPECT_EQ(call.fake.console.atShell.rowText(25).substr(0, 12), std::string(12, ' '));
  // Afterwards the status bar is back.
  EXPECT_EQ(call.fake.console.bottomRows().back().substr(0, 12), " Test Caller");
}

// ---- Chat -----------------------------------------------------------------

KitSettings chatSettings() {
  // Visible marks make each change of typist show up in the bytes sent, so the chat tests can
  // compare or cut the output at them.
  KitSettings settings = fake::TypicalKitSettings({.remote = true});
  settings.beforeSysopKeys = "<S>";
  settings.beforeCallerKeys = "<C>";
  return settings;
}

TEST(SysopChat, EchoesBothTypistsMarksEachChangeAndOnlyTheSysopsEscEndsIt) {
  KitHarness h({.remote = true}, false);
  h.Start(chatSettings());
  const uint64_t t = h.fake.clock.now();
  h.fake.fakeLine.receive("zz", t);  // typed before the chat: discarded
  h.fake.console.alt(kAltC, t);
  h.fake.console.type("Hi", t + 20);
  h.fake.fakeLine.receive("yo\x1b", t + 30);  // the caller's ESC is ignored
  h.fake.console.type("\b", t + 50);
  h.fake.console.type("\r", t + 60);
  h.fake.console.extended(kUp, t + 70);
  h.fake.fakeLine.receive("\b", t + 75);  // nothing left on the line to erase
  h.fake.console.type("\x1b", t + 80);
  h.fake.clock.set(t + 10);
  const size_t before = h.Sent().size();
  h.kit.KeyReady();
  EXPECT_EQ(h.Sent().substr(before),
            "\f\r\n\r\nSysop Chat Mode Entered...\r\n"
            "\r\nHello Test Caller, this is the Sysop.\r\n\r\n"
            "<S>Hi<C>yo<S>\b \b\r\n<C><S>"
            "\r\n\r\nSysop Chat Mode Ended.\r\n\r\n");
  EXPECT_EQ(h.fake.clock.now(), t + 80);
  EXPECT_EQ(h.Row(4), cp437("■") + " ESC to End Chat Mode");  // the sysop's hint, local only
  // The chat's own last check still shows it paused; the next shows the
  // minutes again.
  EXPECT_EQ(h.Row(25).substr(70), "  Paused");
  h.kit.ClockCheck(ClockForm::Refresh);
  EXPECT_EQ(h.Row(25).substr(70), "  21 min.");
}

TEST(SysopChat, WrapsTheWordBeingTypedAt79Characters) {
  struct Case {
    std::string typed;
    std::string echoed;
  };
  // Each erased character takes three bytes: step back, overwrite with a blank, step back again.
  std::string eraseBack3;
  for (int i = 0; i < 3; ++i) eraseBack3 += "\b \b";
  std::string eraseBack78;
  for (int i = 0; i < 78; ++i) eraseBack78 += "\b \b";
  // In the first case 75 x, a blank and "abc" fill 79 columns; "d" would be the 80th, so "abc" is
  // erased and sent again on the next line. In the second the 80 y leave the buffer empty, the
  // blank and 78 v fill it, and the 79th v carries those 78 over.
  const Case cases[] = {
      {std::string(75, 'x') + " abcde", std::string(75, 'x') + " abc" + eraseBack3 + "\r\nabcde"},
      // No blank: the 80th character starts an empty line buffer.
      {std::string(80, 'y') + " " + std::string(79, 'v'),
       std::string(80, 'y') + " " + std::string(78, 'v') + eraseBack78 + "\r\n" + std::string(79, 'v')},
  };
  for (const Case& c : cases) {
    KitHarness h({.remote = true}, false);
    h.Start(chatSettings());
    const uint64_t t = h.fake.clock.now();
    h.fake.console.alt(kAltC, t);
    h.fake.fakeLine.receive(c.typed, t + 10);
    h.fake.console.type("\x1b", t + 20);
    const size_t before = h.Sent().size();
    h.kit.KeyReady();
    const std::string sent = h.Sent().substr(before);
    // The sysop types nothing but the closing ESC, so the first "<S>" comes right after the
    // caller's text and the slice between the marks is the full echo.
    const size_t from = sent.find("<C>") + 3;
    const size_t to = sent.find("<S>");
    EXPECT_EQ(sent.substr(from, to - from), c.echoed) << c.typed.size();
  }
}

TEST(SysopChat, ShowsPausedAndGivesBackTheMinutesLeftWhenItBegan) {
  KitHarness call({.remote = true}, false);
  call.Start(chatSettings());
  const uint64_t start = call.fake.clock.now();
  call.fake.console.alt(kAltC, start + 2 * 1092);           // 18 minutes left
  call.fake.console.type("\x1b", start + 7 * 1092);         // five minutes of chat
  call.fake.clock.set(start + 2 * 1092);
  call.kit.KeyReady();
  const std::vector<std::string> rows = call.fake.console.bottomRows();
  EXPECT_NE(std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.ends_with(" Paused"); }),
            rows.end());
  call.kit.ClockCheck(ClockForm::Refresh);
  EXPECT_EQ(call.kit.Video().rowText(25).substr(71), " 19 min. ");
  // The limit is now 18 minutes from the chat's end.
  EXPECT_THROW(call.kit.WaitValidKey("Q"), ProgramExit);
  EXPECT_EQ(call.fake.clock.now(), start + 7 * 1092 + 18 * 1092 + 28 + 55);
}

}  // namespace
}  // namespace vorda
