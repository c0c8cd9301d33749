// Start-up, the status bar and the caller's clock: the time field, the
// time limit, the time warning and midnight.

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fake/kit_harness.h"

namespace vorda {
namespace {

using fake::KitHarness;
using fake::KitOptions;

constexpr uint8_t kStatusAttr = 80;
// 20 minutes: 20 x 1092 - 18 ticks.
constexpr uint64_t kLimit20 = 21822;
// The time runs out when the seconds left, rounded, fall below -1: 28
// ticks past the limit.
constexpr uint64_t kPastLimit = 28;

std::string timeField(const KitHarness& h) { return h.kit.Video().rowText(25).substr(71); }

TEST(StartTerminal, PaintsTheStatusBarForLocalAndRemoteSessions) {
  KitHarness local;
  EXPECT_EQ(local.Row(25), " Test Caller" + std::string(29, ' ') + "Local Mode" + std::string(20, ' ') + " 20 min.");
  EXPECT_EQ(local.Row(24), " VORDA Door Series" + std::string(15, ' ') + "VORDA v 1.02");
  for (int row : {24, 25})
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(local.kit.Video().at(row, col).attr, kStatusAttr) << row << "," << col;
  EXPECT_TRUE(local.kit.LocalOnly());
  EXPECT_EQ(local.Row(1), "");

  KitHarness remote({.remote = true});
  EXPECT_EQ(remote.kit.Video().rowText(25).substr(41, 10), "38400     ");  // no driver: no " (Fossil)"
  EXPECT_FALSE(remote.kit.LocalOnly());
  EXPECT_EQ(remote.fake.fakeLine.carrierLossModeSets, 1);
  EXPECT_EQ(remote.Sent(), "\x1b[0m\x1b[2J");  // the start ends with a cleared screen
}

// A line driven through a FOSSIL-style driver.
class DriverLine final : public NoLine {
 public:
  bool fossil() const override { return true; }
};

TEST(StartTerminal, ChoosesTheDriverAndSaysSoOnTheStatusBar) {
  struct Case {
    bool remote, driver;
    const char* statusText;
  };
  const Case cases[] = {
      {false, true, "Local Mode"},
      {true, false, "38400"},
      {true, true, "38400 (Fossil)"},
  };
  for (const Case& c : cases) {
    fake::FakePlatform fp(c.remote);
    DriverLine driverLine;
    Platform platform{fp.clock, fp.calendar, fp.console, c.driver ? driverLine : fp.platform.line, fp.waiter};
    Terminal kit(platform);
    kit.StartTerminal(fake::TypicalKitSettings({.remote = c.remote}));
    std::string status = kit.Video().rowText(25).substr(41, 20);
    status.erase(status.find_last_not_of(' ') + 1);
    EXPECT_EQ(status, c.statusText);
  }
}

TEST(StartTerminal, TheLastTextRowDecidesTheStatusBar) {
  struct Case {
    int16_t lastTextRow;
    bool banner, bottomRow;
    int windowBottom;
  };
  const Case cases[] = {{23, true, true, 23}, {24, false, true, 24}, {25, false, false, 25}, {40, false, false, 25}};
  for (const Case& c : cases) {
    KitHarness h({}, false);
    KitSettings settings = fake::TypicalKitSettings();
    settings.lastTextRow = c.lastTextRow;
    h.Start(settings);
    EXPECT_EQ(h.kit.Video().at(24, 1).attr == kStatusAttr, c.banner) << c.lastTextRow;
    EXPECT_EQ(h.Row(24).starts_with(" VORDA Door"), c.banner) << c.lastTextRow;
    EXPECT_EQ(h.Row(25).starts_with(" Test Caller"), c.bottomRow) << c.lastTextRow;
    EXPECT_EQ(h.kit.Local().windowBottom(), c.windowBottom) << c.lastTextRow;
  }
}

TEST(ClockCheck, TheTimeFieldShowsTheMinutesLeftPlusOne) {
  struct Case {
    uint64_t ticksLeft;
    const char* field;
  };
  const Case cases[] = {
      {kLimit20, " 20 min. "},
      {1638, " 2 min. "},  // 90 seconds
      {1092, " 2 min. "},  // 60 seconds
      {1074, " 1 min. "},  // 59 seconds
      {0, " 1 min. "},
  };
  for (const Case& c : cases) {
    KitHarness h;
    h.fake.clock.advance(kLimit20 - c.ticksLeft);
    h.kit.ClockCheck(ClockForm::Refresh);
    EXPECT_EQ(timeField(h).substr(0, std::string(c.field).size()), c.field) << c.ticksLeft;
  }
}

// Checks within one tick do nothing again, yet still put back a field that
// a status message covered, and the next tick's check changes the minutes.
TEST(ClockCheck, ChecksWithinOneTickStillRepairTheField) {
  KitHarness h;
  h.fake.clock.advance(kLimit20 - 1092);  // 60 seconds left
  h.kit.ClockCheck(ClockForm::Refresh);
  h.kit.ClockCheck(ClockForm::Refresh);
  EXPECT_EQ(timeField(h).substr(0, 8), " 2 min. ");
  h.kit.StatusMessage(std::string(80, 'M'));
  h.kit.ClockCheck(ClockForm::Refresh);
  EXPECT_EQ(timeField(h).substr(0, 8), " 2 min. ");
  EXPECT_EQ(h.Row(25).substr(0, 71), std::string(71, 'M'));
  h.fake.clock.advance(18);  // 59 seconds left
  h.kit.ClockCheck(ClockForm::Refresh);
  EXPECT_EQ(timeField(h).substr(0, 8), " 1 min. ");
}

// A clear in the tick of the last check, which found nothing changed,
// still repaints the whole bar, with the field as that check left it.
TEST(ClockCheck, AClearInTheTickOfTheLastCheckRepaintsTheBarWithItsField) {
  KitHarness h;
  h.fake.clock.advance(kLimit20 - 1092);  // 60 seconds left
  h.kit.ClockCheck(ClockForm::Refresh);
  h.kit.StatusMessage(std::string(80, 'M'));
  h.kit.ClearScreen();
  EXPECT_EQ(h.Row(25).substr(0, 71), " Test Caller" + std::string(29, ' ') + "Local Mode" + std::string(20, ' '));
  EXPECT_EQ(timeField(h).substr(0, 8), " 2 min. ");
}

// The bar is drawn when the screen is looked at: a kit looked at after
// every step and one looked at only at the end show the same screen, with
// clears, minutes that change the field's width (10 to 9) while a redraw is
// due or after it, status messages, a write into the video buffer and the
// texts of a screen in between.
TEST(StatusBar, DrawnWhenLookedAtShowsWhatItShowsDrawnAtOnce) {
  using Step = void (*)(KitHarness&);
  const Step steps[] = {
      [](KitHarness& h) { h.kit.ClearScreen(); },
      [](KitHarness& h) { h.fake.clock.advance(1092); },
      [](KitHarness& h) { h.kit.ClockCheck(ClockForm::Refresh); },
      [](KitHarness& h) { h.kit.PrintCoded("@X0Etext@X07 and more", 3, 5, PcColor::White, PcColor::Blue); },
      [](KitHarness& h) { h.kit.StatusMessage("a message"); },
      [](KitHarness& h) { h.kit.Local().video().write(25, 70, "WXYZ", 7); },
      [](KitHarness& h) { h.kit.SendText("\r\nline"); },
  };
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    KitHarness each({.remote = true, .minutes = 11}), end({.remote = true, .minutes = 11});
    for (int step = 0; step < 16; ++step) {
      const Step s = steps[std::uniform_int_distribution<size_t>(0, std::size(steps) - 1)(random)];
      s(each);
      s(end);
      (void)each.kit.Video();
    }
    ASSERT_TRUE(each.kit.Video() == end.kit.Video()) << round << "\n" << each.Row(25) << "\n" << end.Row(25);
    ASSERT_EQ(each.Sent(), end.Sent()) << round;
  }
}

// The time field waits, like the bar's redraw, until the screen is looked
// at: a bar looked at after every field and one looked at only at the end
// hold the same cells, also when a longer field (the paused text) came and
// went in between and left its end in place, or did not.
TEST(StatusBar, ATimeFieldWrittenWhenLookedAtLeavesWhatFieldsWrittenAtOnceLeave) {
  struct Field {
    int64_t secondsLeft;
    bool paused;
  };
  const std::vector<std::vector<Field>> runs = {
      {{600, false}, {540, false}, {480, false}},
      {{300, false}, {300, true}, {240, false}},
      {{300, false}, {300, true}, {300, false}, {300, true}},
      {{6000, false}, {300, true}, {5940, false}, {5880, false}},
  };
  KitSettings settings = fake::TypicalKitSettings();
  settings.timePaused = " Paused time";  // longer than any minutes shown
  for (size_t r = 0; r < runs.size(); ++r) {
    VideoBuffer eachVideo, endVideo;
    StatusBar each(eachVideo, settings), end(endVideo, settings);
    for (StatusBar* bar : {&each, &end}) {
      bar->Start(23, true);
      bar->Redraw();
      bar->Settle();
    }
    for (const Field& f : runs[r]) {
      each.WriteTimeField(f.secondsLeft, f.paused);
      each.Settle();
      end.WriteTimeField(f.secondsLeft, f.paused);
    }
    end.Settle();
    EXPECT_EQ(eachVideo.rowText(25), endVideo.rowText(25)) << r;
    EXPECT_TRUE(eachVideo == endVideo) << r;
  }
}

TEST(ClockCheck, MinutesLeftCountsFromTheAllowance) {
  KitHarness h;
  EXPECT_EQ(h.kit.MinutesLeft(), 20);
  h.fake.clock.advance(uint64_t(5.5 * 1092));
  EXPECT_EQ(h.kit.MinutesLeft(), 15);
}

TEST(TimeLimit, RunsOutAtAPromptWithTextsHangUpAndTheEvent) {
  for (bool armed : {false, true}) {
    KitHarness h({.remote = true});
    const uint64_t start = h.fake.clock.now();
    if (armed) h.kit.ArmDoorEnding();
    if (armed)
      EXPECT_THROW(h.kit.WaitValidKey("SNDQ"), DoorEndingEvent);
    else
      EXPECT_THROW(h.kit.WaitValidKey("SNDQ"), ProgramExit);
    EXPECT_EQ(h.fake.clock.now(), start + kLimit20 + kPastLimit + 55) << armed;  // + DTR low
    EXPECT_EQ(h.kit.Video().rowText(24).substr(69, 10), "Exceeded  ") << armed;
    EXPECT_NE(h.fake.fakeLine.written.find("\a\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n"),
              std::string::npos)
        << armed;
    EXPECT_EQ(h.fake.fakeLine.dtr, (std::vector<bool>{false, true})) << armed;
    EXPECT_EQ(h.fake.fakeLine.closes, armed ? 0 : 1) << armed;
  }
}

TEST(TimeLimit, AKeyOneTickBeforeTheEndIsStillTaken) {
  KitHarness h;
  h.fake.console.type("q", h.fake.clock.now() + kLimit20 + kPastLimit - 1);
  EXPECT_EQ(h.kit.WaitValidKey("SNDQ"), "Q");
}

TEST(TimeLimit, IsCheckedAfterOutputToo) {
  KitHarness h;
  h.fake.clock.advance(kLimit20 + kPastLimit);
  EXPECT_THROW(h.kit.SendText("x"), ProgramExit);
}

TEST(TimeLimit, TheSessionsEndingCanStillSendAndAKeyWaitThenLeaves) {
  KitHarness h({.remote = true});
  h.kit.ArmDoorEnding();
  EXPECT_THROW(h.kit.WaitValidKey("Q"), DoorEndingEvent);
  h.kit.ClearScreen();
  h.kit.PrintCoded("@X0A Grid not completed .. skipping checking routine.", 18, 3,
                   PcColor::White, PcColor::Black);
  h.kit.Pause(5);
  EXPECT_EQ(h.Row(18), "   Grid not completed .. skipping checking routine.");
  h.fake.console.type("k");
  EXPECT_THROW(h.kit.WaitKey(), ProgramExit);
}

TEST(TimeWarning, ComesOnceWhenItsThresholdIsSet) {
  const std::string warning = "\a\r\n\r\n**** Warning: Less than 2 minutes remaining this call.\r\n\r\n";
  for (int16_t threshold : {0, 120}) {
    KitHarness h({.remote = true, .minutes = 3}, false);
    KitSettings settings = fake::TypicalKitSettings(h.options);
    settings.lowTimeWarningSeconds = threshold;
    h.Start(settings);
    // 3 minutes: fewer than 120 seconds are left from 1084 ticks on.
    h.fake.console.type("q", h.fake.clock.now() + 1084);
    h.fake.console.type("q", h.fake.clock.now() + 1500);
    EXPECT_EQ(h.kit.WaitValidKey("Q"), "Q");
    EXPECT_EQ(h.Sent().find(warning) != std::string::npos, threshold > 0) << threshold;
    EXPECT_EQ(h.kit.WaitValidKey("Q"), "Q");
    const std::string sent = h.Sent();
    EXPECT_EQ(sent.find(warning) == sent.rfind(warning), true) << threshold;
  }
}

TEST(Midnight, TheCorrectionIsAddedOnceAndCountsADayAs1573032Ticks) {
  KitHarness h({.minutes = 5}, false);
  h.fake.clock.set(Clock::kTicksPerDay - 2 * 1092);  // 23:58
  h.Start();
  const uint64_t start = h.fake.clock.now();
  h.fake.clock.set(start + 3 * 1092 + 100);
  EXPECT_EQ(h.kit.MinutesLeft(), 2);
  h.fake.clock.set(start + 4 * 1092 + 100);
  EXPECT_EQ(h.kit.MinutesLeft(), 1);
  EXPECT_EQ(timeField(h).substr(0, 8), " 1 min. ");
  // The day counted 8 ticks short gives the caller 8 ticks more.
  EXPECT_THROW(h.kit.WaitValidKey("Q"), ProgramExit);
  EXPECT_EQ(h.fake.clock.now(), start + 5 * 1092 - 18 + kPastLimit + 8);
}

TEST(StatusMessage, CentresTheTextOnTheBottomRowAndHangUpShowsIt) {
  KitHarness h;
  h.kit.HangUp();  // local: no line to drop
  EXPECT_EQ(h.Row(25), std::string(32, ' ') + " Hanging Up...");
  EXPECT_TRUE(h.fake.fakeLine.dtr.empty());
  h.kit.SysopNote("dictionary missing");
  EXPECT_EQ(h.Row(25), std::string(30, ' ') + "dictionary missing");
  EXPECT_EQ(h.fake.console.notes, std::vector<std::string>{"dictionary missing"});
  h.kit.StatusMessage(std::string(90, 'L'));  // too long: from column 1, nothing clipped but the screen's end
  EXPECT_EQ(h.Row(25), std::string(80, 'L'));
}

}  // namespace
}  // namespace vorda
