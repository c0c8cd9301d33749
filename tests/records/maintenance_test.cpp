#include "records/maintenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "records/data_file.h"
#include "record_print.h"
#include "records_call_test.h"

namespace vorda {
namespace {

using test::CallOptions;
using test::Player;
using test::RecordsCall;
using test::TempDir;

constexpr double kLastWeek = 45718.0;  // Sunday 3/2/2025
constexpr double kThisWeek = 45725.0;  // Sunday 3/9/2025

// Last week's file: three players, the best in row 3, and a highest score.
ScoreTable LastWeeksTable() {
  ScoreTable t = NewScoreTable(kLastWeek, kLastWeek + 0.5);
  t.rows[1] = Player("OLD CHAMP", 400, kLastWeek - 7, kLastWeek - 1, "22000000");
  t.rows[2] = Player("RECORD HOLDER", 1500, 45000.0, 45000.0, "22222220");
  t.rows[3] = Player("BEST", 650, kLastWeek, kLastWeek + 5.5, "22020200");
  t.rows[4] = Player("SECOND", 300, kLastWeek, kLastWeek + 3.5, "00020000");
  t.rows[5] = Player("THIRD", 25, kLastWeek, kLastWeek + 2.5, "00200000");
  return t;
}

class Maintenance : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(Maintenance, FirstCallCreatesBothFiles) {
  RecordsCall call(dir, {.when = test::kTuesday});
  ASSERT_TRUE(call.records.EnsureCurrentWeek());

  ASSERT_EQ(dir.read(kScoreFileName).size(), 4275u);
  const ScoreTable stored = test::StoredTable(dir);
  for (int k = 1; k <= 75; ++k)
    EXPECT_EQ(stored.rows[k], EmptyRecord(call.dates.WeekStart, call.dates.Today)) << k;
  EXPECT_EQ(call.records.table().rows, stored.rows);

  const std::string letters = dir.read(kLettersFileName);
  EXPECT_EQ(letters.size(), 1337u);
  EXPECT_TRUE(LettersFileComplete(letters));
  EXPECT_TRUE(dir.exists(kLockFileName));

  // The maintenance title and the last progress line are on the screen.
  EXPECT_NE(call.Screen(16).find("MONTHLY MAINTENANCE GENERATOR"), std::string::npos);
  EXPECT_NE(call.Screen(14).find("Version 1.00"), std::string::npos);
  EXPECT_EQ(call.Screen(17).substr(21, 28), "Generating letters for Day 7");
  EXPECT_EQ(call.harness.kit.Video().at(17, 22).attr, 12);
  EXPECT_TRUE(call.Notes().empty());
}

TEST_F(Maintenance, NewWeekCrownsTheBestPlayerAndKeepsTheHighestScore) {
  const ScoreTable old = LastWeeksTable();
  test::PlantTable(dir, old);
  dir.write(kLettersFileName, EncodeLettersFile(DrawWeekLetters(1, SeededDraw(1.5))));
  const std::string oldLetters = dir.read(kLettersFileName);

  RecordsCall call(dir, {.when = test::kSunday});
  ASSERT_TRUE(call.records.EnsureCurrentWeek());

  const ScoreTable now = test::StoredTable(dir);
  const PlayerRecord champion{old.rows[3].Name, call.dates.WeekStart, 650, 650, call.dates.Today, "22020200"};
  EXPECT_EQ(now.rows[1], champion);
  EXPECT_EQ(now.rows[2], old.rows[2]);
  for (int k = 3; k <= 75; ++k) EXPECT_EQ(now.rows[k], EmptyRecord(call.dates.WeekStart, call.dates.Today)) << k;
  EXPECT_NE(dir.read(kLettersFileName), oldLetters);
  EXPECT_TRUE(call.ScreenHas("MONTHLY MAINTENANCE GENERATOR"));

  // The standings of the new week name the champion of the week before.
  call.records.BuildStandingsPage(StandingsTarget::Screen);
  EXPECT_NE(call.Screen(3).find("BEST"), std::string::npos);
  EXPECT_NE(call.Screen(3).find("RECORD HOLDER"), std::string::npos);
  EXPECT_NE(call.Screen(5).find("On Week Of  3/2/2025"), std::string::npos);
}

TEST_F(Maintenance, AWeekWithoutPlayersCrownsNobody) {
  test::PlantTable(dir, NewScoreTable(kLastWeek, kLastWeek));
  RecordsCall call(dir, {.when = test::kTuesday});
  ASSERT_TRUE(call.records.EnsureCurrentWeek());
  EXPECT_EQ(test::StoredTable(dir).rows[1].Name, StoredName("No One Yet"));
  EXPECT_EQ(test::StoredTable(dir).rows[1].WeekOf, call.dates.WeekStart);
}

TEST_F(Maintenance, SecondCallOfTheWeekChangesNothing) {
  {
    RecordsCall first(dir, {.when = test::kSunday});
    ASSERT_TRUE(first.records.EnsureCurrentWeek());
  }
  const std::string score = dir.read(kScoreFileName), letters = dir.read(kLettersFileName);
  for (const auto& when : {test::kTuesday, test::kSaturday}) {
    RecordsCall later(dir, {.when = when});
    ASSERT_TRUE(later.records.EnsureCurrentWeek());
    EXPECT_FALSE(later.ScreenHas("MONTHLY MAINTENANCE GENERATOR"));
    EXPECT_TRUE(dir.read(kScoreFileName) == score);
    EXPECT_TRUE(dir.read(kLettersFileName) == letters);
  }
}

// This week's table in mid-week: the results the week has so far.
ScoreTable MidWeekTable() {
  ScoreTable t = LastWeeksTable();
  for (int k = 1; k <= 75; ++k) t.rows[k].WeekOf = kThisWeek;
  return t;
}

// The files of the directory whose names begin with `prefix`.
std::vector<std::string> FilesStartingWith(const TempDir& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Maintenance, ADeletedLettersFileStartsANewWeek) {
  // Deleting the letters file is how a sysop restarts the week.
  test::PlantTable(dir, MidWeekTable());
  RecordsCall call(dir, {.when = test::kTuesday});
  ASSERT_TRUE(call.records.EnsureCurrentWeek());
  const ScoreTable now = test::StoredTable(dir);
  EXPECT_EQ(now.rows[1].Name, StoredName("BEST"));  // as at a change of week
  EXPECT_TRUE(IsEmptyRecord(now.rows[3]));
  EXPECT_TRUE(LettersFileComplete(dir.read(kLettersFileName)));
  EXPECT_TRUE(call.Notes().empty());
}

TEST_F(Maintenance, ADamagedLettersFileKeepsTheWeeksStandings) {
  const std::string good = EncodeLettersFile(DrawWeekLetters(1, SeededDraw(2.5)));
  auto withLine = [&](int d, const std::string& line) {
    return good.substr(0, 191 * (d - 1)) + line + "\r\n" + good.substr(191 * d);
  };
  const std::string day4 = good.substr(191 * 3, 189);
  struct Case {
    const char* what;
    std::string letters;
  };
  const Case cases[] = {
      {"three lines", good.substr(0, 3 * 191)},
      {"six lines", good.substr(0, 6 * 191)},
      {"a line cut short", withLine(4, day4.substr(0, 102))},
      {"no bytes", std::string()},
      {"a lower-case letter", withLine(4, "a" + day4.substr(1))},
      {"the byte 0x01", withLine(4, day4.substr(0, 30) + "\x01" + day4.substr(31))},
      {"digits", withLine(2, "12345" + day4.substr(5))},
      {"blanks", withLine(7, day4.substr(0, 50) + "   " + day4.substr(53))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    const ScoreTable midWeek = MidWeekTable();
    test::PlantTable(dir, midWeek);
    const std::string standings = dir.read(kScoreFileName);
    dir.write(kLettersFileName, c.letters);

    RecordsCall call(dir, {.when = test::kTuesday});
    ASSERT_TRUE(call.records.EnsureCurrentWeek());
    EXPECT_TRUE(dir.read(kScoreFileName) == standings);
    EXPECT_EQ(call.records.table().rows, midWeek.rows);
    EXPECT_TRUE(LettersFileComplete(dir.read(kLettersFileName)));
    EXPECT_TRUE(call.ScreenHas("MONTHLY MAINTENANCE GENERATOR"));
    EXPECT_EQ(call.Screen(17).substr(21, 28), "Generating letters for Day 7");

    // The damaged file is kept as found, and the note names the copy.
    const auto copies = FilesStartingWith(dir, std::string(kLettersFileName) + ".damaged-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(dir.read(copies[0]) == c.letters);
    ASSERT_EQ(call.Notes().size(), 1u);
    EXPECT_NE(call.Notes()[0].find(copies[0]), std::string::npos) << call.Notes()[0];
    for (unsigned char ch : call.Notes()[0]) EXPECT_GE(ch, 0x20) << call.Notes()[0];
  }

  // A second damaged file of the same moment keeps the first copy too.
  dir.write(kLettersFileName, cases[0].letters);
  RecordsCall again(dir, {.when = test::kTuesday});
  ASSERT_TRUE(again.records.EnsureCurrentWeek());
  EXPECT_EQ(FilesStartingWith(dir, std::string(kLettersFileName) + ".damaged-").size(), 2u);
}

TEST_F(Maintenance, LettersWithLfEndsAreReadAsTheyStand) {
  test::PlantTable(dir, MidWeekTable());
  const auto week = DrawWeekLetters(1, SeededDraw(2.5));
  std::string lf;
  for (const std::string& line : week) lf += line + "\n";
  dir.write(kLettersFileName, lf);
  const std::string standings = dir.read(kScoreFileName);

  RecordsCall call(dir, {.when = test::kTuesday, .gamesPerDay = 3});
  ASSERT_TRUE(call.records.EnsureCurrentWeek());
  ASSERT_TRUE(call.records.LoadWeekLetters());
  EXPECT_TRUE(dir.read(kScoreFileName) == standings);
  EXPECT_TRUE(dir.read(kLettersFileName) == lf);
  EXPECT_FALSE(call.ScreenHas("MONTHLY MAINTENANCE GENERATOR"));
  EXPECT_EQ(call.records.GameDeal(7, 3), week[6].substr(76, 27));
  EXPECT_TRUE(call.Notes().empty());
}

TEST_F(Maintenance, AStoredWeekInTheFutureStartsANewWeek) {
  test::PlantTable(dir, NewScoreTable(kThisWeek + 7, kThisWeek + 8));
  dir.write(kLettersFileName, EncodeLettersFile(DrawWeekLetters(1, SeededDraw(3.5))));
  RecordsCall call(dir, {.when = test::kTuesday});
  ASSERT_TRUE(call.records.EnsureCurrentWeek());
  EXPECT_EQ(test::StoredTable(dir).rows[1].WeekOf, call.dates.WeekStart);
}

// The clock steps back across Saturday midnight (a correction of a few
// seconds, or another host whose clock is a little behind): the week that
// began is kept, with its champion and its Sunday result, and the node
// that is behind turns its caller away instead of starting a week.
TEST_F(Maintenance, AClockALittleBehindTheStoredWeekNeverStartsOne) {
  ScoreTable saturday = NewScoreTable(kThisWeek, kThisWeek + 1);
  saturday.rows[3] = Player("WEEK BEST", 700, kThisWeek, kThisWeek + 3, "00020000");
  test::PlantTable(dir, saturday);
  dir.write(kLettersFileName, EncodeLettersFile(DrawWeekLetters(1, SeededDraw(3.5))));

  RecordsCall first(dir, {.userName = "SUNDAY CALLER", .when = {2025, 3, 16, 0, 0, 5}});
  ASSERT_TRUE(first.records.EnsureCurrentWeek());
  first.Admit();
  first.harness.fake.console.type("N");
  ASSERT_EQ(first.EndTurn(90), Records::Stored::Yes);
  const std::string sunday = dir.read(kScoreFileName), letters = dir.read(kLettersFileName);

  RecordsCall behind(dir, {.when = {2025, 3, 15, 23, 59, 55}});
  EXPECT_FALSE(behind.records.EnsureCurrentWeek());
  EXPECT_FALSE(behind.ScreenHas("MONTHLY MAINTENANCE GENERATOR"));
  ASSERT_EQ(behind.Notes().size(), 1u);
  const std::string& note = behind.Notes()[0];
  for (const char* says : {"3/15/2025 23:59:55", "5 seconds before", "3/16/2025 00:00:00", "3/16/2025 00:00:05"})
    EXPECT_NE(note.find(says), std::string::npos) << says << " in " << note;
  EXPECT_TRUE(dir.read(kScoreFileName) == sunday);
  EXPECT_TRUE(dir.read(kLettersFileName) == letters);

  RecordsCall later(dir, {.when = {2025, 3, 16, 0, 0, 8}});
  ASSERT_TRUE(later.records.EnsureCurrentWeek());
  EXPECT_FALSE(later.ScreenHas("MONTHLY MAINTENANCE GENERATOR"));
  const ScoreTable stored = test::StoredTable(dir);
  EXPECT_EQ(stored.rows[1].Name, StoredName("WEEK BEST"));
  EXPECT_EQ(stored.rows[1].Score, 700);
  EXPECT_EQ(stored.rows[3].Name, StoredName("SUNDAY CALLER"));
  EXPECT_EQ(stored.rows[3].Score, 90);
}

// How far behind the stored week a clock may be before it counts as set
// back on purpose, which begins the week it reads anew.
TEST_F(Maintenance, TheStoredWeekIsKeptForAClockUpToTwoHoursBehind) {
  struct Case {
    LocalDateTime when;
    bool turnedAway;
  } const cases[] = {
      {{2025, 3, 15, 23, 59, 59}, true},
      {{2025, 3, 15, 22, 0, 1}, true},
      {{2025, 3, 15, 21, 59, 59}, false},
      {{2025, 3, 13, 12, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when.hour * 10000 + c.when.minute * 100 + c.when.second);
    test::PlantTable(dir, NewScoreTable(kThisWeek + 7, kThisWeek + 7));
    dir.write(kLettersFileName, EncodeLettersFile(DrawWeekLetters(1, SeededDraw(3.5))));
    RecordsCall call(dir, {.when = c.when});
    EXPECT_EQ(call.records.EnsureCurrentWeek(), !c.turnedAway);
    EXPECT_EQ(std::floor(test::StoredTable(dir).rows[1].WeekOf), c.turnedAway ? kThisWeek + 7 : kThisWeek);
  }
}

TEST_F(Maintenance, UnreadableFilesAreLeftAloneAndTheCallEnds) {
  // Reading these fails with an I/O error, even for root.
  {
    std::filesystem::create_symlink("/proc/self/mem", dir.file(kScoreFileName));
    RecordsCall call(dir);
    EXPECT_FALSE(call.records.EnsureCurrentWeek());
    ASSERT_EQ(call.Notes().size(), 1u);
    EXPECT_NE(call.Notes()[0].find("score file"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(kScoreFileName)));
    EXPECT_FALSE(dir.exists(kLettersFileName));
    std::filesystem::remove(dir.file(kScoreFileName));
  }
  {
    std::filesystem::create_symlink("/proc/self/mem", dir.file(kLettersFileName));
    for (bool scoreFileThere : {true, false}) {
      if (scoreFileThere) test::PlantTable(dir, LastWeeksTable());
      const std::string before = dir.read(kScoreFileName);
      RecordsCall call(dir);
      EXPECT_FALSE(call.records.EnsureCurrentWeek());
      ASSERT_EQ(call.Notes().size(), 1u);
      EXPECT_NE(call.Notes()[0].find("letters file"), std::string::npos);
      EXPECT_TRUE(dir.read(kScoreFileName) == before);
      EXPECT_EQ(dir.exists(kScoreFileName), scoreFileThere);
      std::filesystem::remove(dir.file(kScoreFileName));
    }
  }
}

TEST_F(Maintenance, LettersThatCannotBeWrittenStopTheNewWeekAfterOneAttempt) {
  // The letters file is a link to a file whose temporary neighbour cannot be
  // created (its name would be too long): reading works, replacing fails.
  const std::string target(250, 'L');
  dir.write(target, EncodeLettersFile(DrawWeekLetters(1, SeededDraw(4.5))));
  std::filesystem::create_symlink(target, dir.file(kLettersFileName));
  test::PlantTable(dir, LastWeeksTable());
  const std::string score = dir.read(kScoreFileName), letters = dir.read(target);

  RecordsCall call(dir, {.when = test::kTuesday});
  EXPECT_FALSE(call.records.EnsureCurrentWeek());
  ASSERT_EQ(call.Notes().size(), 1u);
  EXPECT_NE(call.Notes()[0].find("letters file"), std::string::npos);
  EXPECT_TRUE(dir.read(kScoreFileName) == score);
  EXPECT_TRUE(dir.read(target) == letters);
}

TEST_F(Maintenance, LoadWeekLettersGivesEachGameItsSlice) {
  std::array<std::string, 7> week;
  for (int d = 0; d < 7; ++d)
    for (int i = 0; i < 189; ++i) week[d] += char('A' + (i + d) % 26);
  dir.write(kLettersFileName, EncodeLettersFile(week));

  RecordsCall call(dir, {.gamesPerDay = 2});
  ASSERT_TRUE(call.records.LoadWeekLetters());
  EXPECT_EQ(call.records.GameDeal(1, 1), week[0].substr(0, 27));
  EXPECT_EQ(call.records.GameDeal(4, 2), week[3].substr(38, 27));
  EXPECT_EQ(call.records.GameDeal(4, 3), "");  // beyond the games of a day
  EXPECT_EQ(call.records.GameDeal(8, 1), "");

  dir.write(kLettersFileName, EncodeLettersFile(week).substr(0, 191 * 6));
  RecordsCall shortFile(dir);
  EXPECT_FALSE(shortFile.records.LoadWeekLetters());
  EXPECT_EQ(shortFile.Notes().size(), 1u);
}

TEST(Rollover, TakesRowThreeAsChampionAndRowTwoUnchanged) {
  const ScoreTable old = LastWeeksTable();
  const ScoreTable next = RolloverTable(old, kThisWeek, kThisWeek + 0.25);
  EXPECT_EQ(next.rows[1], (PlayerRecord{old.rows[3].Name, kThisWeek, 650, 650, kThisWeek + 0.25, "22020200"}));
  EXPECT_EQ(next.rows[2], old.rows[2]);
  for (int k = 3; k <= 75; ++k) EXPECT_EQ(next.rows[k], EmptyRecord(kThisWeek, kThisWeek + 0.25));
}

}  // namespace
}  // namespace vorda
