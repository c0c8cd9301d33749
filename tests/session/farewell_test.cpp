// The normal way out: the seasonal greeting, the farewell and the return
// to the BBS, as the caller's screen shows them before the last clear.

#include "session/call_fixture.h"

namespace vorda::test {
namespace {

class FarewellTest : public CallTest {
 protected:
  // Quits from the main menu; the caller's screen just before the farewell
  // is cleared away, and the ticks the call took.
  VideoBuffer QuitFromMenu(LocalDateTime when, uint64_t* ticks = nullptr) {
    Machine({}, when);
    WriteWeek({});
    Keys("4");
    const uint64_t start = F().clock.now();
    EXPECT_TRUE(Run().programExit);
    if (ticks) *ticks = F().clock.now() - start;
    const std::string sent = Sent();
    const size_t returning = sent.find("Returning you to ");
    EXPECT_NE(returning, std::string::npos);
    return CallerScreen(sent.find("\x1b[2J", returning));
  }
};

TEST_F(FarewellTest, SeasonalGreetingFrom23To25December) {
  const std::string greeting = "Halvorsen and Ann Lee ,Wish You and Your Family A Merry Christmas";
  struct Case {
    int month, day;
    bool greeted;
  };
  uint64_t greetedTicks = 0, plainTicks = 0;
  for (const Case& c : {Case{12, 22, false}, Case{12, 23, true}, Case{12, 24, true}, Case{12, 25, true},
                        Case{12, 26, false}, Case{11, 24, false}}) {
    SCOPED_TRACE(std::to_string(c.month) + "-" + std::to_string(c.day));
    TearDown();
    SetUp();
    uint64_t ticks = 0;
    const VideoBuffer screen = QuitFromMenu({2026, c.month, c.day, 10, 0, 0}, &ticks);
    EXPECT_EQ(Trimmed(screen, 4), c.greeted ? greeting : "");
    if (c.greeted) { EXPECT_EQ(screen.at(4, 1).attr, 4); }  // red on black
    EXPECT_EQ(Trimmed(screen, 6), "Ann Lee and Halvorsen thanks you for playing this game!");
    (c.greeted ? greetedTicks : plainTicks) = ticks;
  }
  // The greeting stands for 4 seconds before the farewell follows.
  const double seconds = double(greetedTicks - plainTicks) / Clock::kTicksPerSecond;
  EXPECT_NEAR(seconds, 4.0, 0.1);
}

TEST_F(FarewellTest, FarewellTextsBySysopAndBbsName) {
  struct Case {
    std::string first, last, bbs;
    std::string farewell, returning;
  };
  const Case cases[] = {
      {"Ann", "Lee", "Night Owl BBS", "Ann Lee and Halvorsen thanks you for playing this game!",
       "Returning you to Night Owl BBS"},
      {"Erik", "Halvorsen", "Night Owl BBS", " Halvorsen thanks you for playing this game!",
       "Returning you to Night Owl BBS"},
      {"ANN   ", "LEE", "", "ANN LEE and Halvorsen thanks you for playing this game!", "Returning you to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " " + c.last);
    TearDown();
    SetUp();
    std::vector<std::string> lines = ConfigLines();
    lines[1] = c.bbs;
    lines[2] = c.first;
    lines[3] = c.last;
    WriteConfig(lines);
    const VideoBuffer screen = QuitFromMenu({2026, 3, 4, 10, 0, 0});
    EXPECT_EQ(Trimmed(screen, 4), "");
    EXPECT_EQ(Trimmed(screen, 6), c.farewell);
    EXPECT_EQ(Trimmed(screen, 8), c.returning);
    EXPECT_EQ(screen.at(6, 2).attr, 11);  // light cyan
    EXPECT_EQ(screen.at(8, 1).attr, 10);  // light green
  }
}

}  // namespace
}  // namespace vorda::test
