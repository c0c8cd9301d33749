#include <gtest/gtest.h>

#include "records/letters.h"
#include "records/records.h"
#include "records_call_test.h"

namespace vorda {
namespace {

using test::TempDir;

TEST(DataFilesReport, TellsWhatTheFilesHold) {
  TempDir dir;
  const std::string score = dir.file("VORDA.ply"), letters = dir.file("VORDA.DAT");
  EXPECT_EQ(DataFilesReport(dir.path()),
            (std::vector<std::string>{"score file: " + score + ", missing", "letters file: " + letters + ", missing"}));

  ScoreTable t = NewScoreTable(45725.0, 45725.5);
  t.rows[3] = test::Player("ONE", 10, 45725.0, 45725.5);
  t.rows[4] = test::Player("TWO", 5, 45725.0, 45725.5);
  test::PlantTable(dir, t);
  dir.write("VORDA.DAT", EncodeLettersFile(DrawWeekLetters(1, SeededDraw(1.0))));
  EXPECT_EQ(DataFilesReport(dir.path()), (std::vector<std::string>{
                                             "score file: " + score + ", 4275 bytes",
                                             "score file week: 3/9/2025",
                                             "score file players: 2",
                                             "letters file: " + letters + ", 1337 bytes",
                                             "letters file lines: 7",
                                             "letters file complete: yes",
                                         }));

  // Short files: only whole records count; a letters file cut short.
  dir.write("VORDA.ply", EncodeScoreTable(t).substr(0, 57 * 3 + 20));
  dir.write("VORDA.DAT", "ABC\r\nDEF\r\n");
  EXPECT_EQ(DataFilesReport(dir.path()), (std::vector<std::string>{
                                             "score file: " + score + ", 191 bytes",
                                             "score file week: 3/9/2025",
                                             "score file players: 1",
                                             "letters file: " + letters + ", 10 bytes",
                                             "letters file lines: 2",
                                             "letters file complete: no",
                                         }));
}

}  // namespace
}  // namespace vorda

namespace vorda {
namespace {

// The door's check finds what the start-up would refuse, without changing
// the files: a clock a little behind the week another node began turns a
// caller away; one a day behind was set back on purpose and starts a week.
TEST(CheckGameDirectory, AClockJustBehindTheStoredWeekWouldTurnTheCallerAway) {
  constexpr double kSunday = 45725.0;  // 3/9/2025
  TempDir dir;
  dir.write("VORDA.ply", EncodeScoreTable(NewScoreTable(kSunday, kSunday + 0.0001)));
  const CallDates justBefore{kSunday - 10.0 / 86400, 7, kSunday - 7 - 10.0 / 86400};  // Saturday 23:59:50
  const CallDates dayBefore{kSunday - 1.5, 6, kSunday - 7 - 1.5};
  const GameDirectoryTroubles behind = CheckGameDirectory(justBefore, dir.path());
  ASSERT_EQ(behind.faults.size(), 1u);
  EXPECT_NE(behind.faults[0].find(", 10 seconds before the week of the score file began"), std::string::npos)
      << behind.faults[0];
  EXPECT_TRUE(CheckGameDirectory(dayBefore, dir.path()).faults.empty());
  EXPECT_TRUE(CheckGameDirectory({kSunday + 1, 2, kSunday}, dir.path()).faults.empty());
}

}  // namespace
}  // namespace vorda
