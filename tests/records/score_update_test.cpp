#include "records/score_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "record_print.h"
#include "records/standings.h"
#include "records_call_test.h"

namespace vorda {
namespace {

using test::Player;
using test::RecordsCall;
using test::TempDir;

constexpr double kWeek = 45725.0;  // Sunday 3/9/2025
const CallDates kCall = ComputeCallDates(test::kTuesday);  // WeekStart: Sunday at noon

// A turn of `points`; `found` is what the admission saw of the caller's row.
TurnResult Turn(std::string name, int32_t points, int missedDay = 0, PlayerStanding found = {}) {
  return {std::move(name), points, missedDay, std::move(found), kCall};
}

ScoreTable WeekTable() {
  ScoreTable t = NewScoreTable(kWeek, kWeek);
  t.rows[2] = Player("HIGH", 500, kWeek - 14, kWeek - 14, "22220000");
  t.rows[3] = Player("BOBBY", 300, kWeek, kWeek + 1, "02000000");
  t.rows[4] = Player("BOB", 100, kWeek, kWeek + 1, "22000000");
  return t;
}

TEST(ApplyTurnResult, AddsTheCallsPointsToTheRowAsStoredNow) {
  const double today = kCall.Today, week = kCall.WeekStart;
  struct Case {
    const char* what;
    TurnResult turn;
    int row;
    PlayerRecord stored;
  } const cases[] = {
      {"new player with no points", Turn("NEWBIE", 0), 5,
       {StoredName("NEWBIE"), week, 0, 0, today, "00200000"}},
      {"existing player, today", Turn("BOB", 125, 0, {100, "22000000"}), 4,
       {StoredName("BOB"), week, 225, 225, today, "22200000"}},
      // Another node stored a turn of BOB's after this call's admission:
      // the row as it is now counts, not the copy of the admission.
      {"stored meanwhile elsewhere", Turn("BOB", 50, 0, {40, "20000000"}), 4,
       {StoredName("BOB"), week, 150, 150, today, "22200000"}},
      {"a missed day leaves today alone", Turn("BOBBY", 50, 1), 3,
       {StoredName("BOBBY"), week, 350, 350, today, "22000000"}},
      {"a day already marked", Turn("BOB", 50, 1), 4,
       {StoredName("BOB"), week, 150, 150, today, "22000000"}},
      // A caller whose row is gone (another caller took row 75 of a full
      // table) keeps what the admission found.
      {"the row gone", Turn("ANN", 10, 0, {70, "2"}), 5,
       {StoredName("ANN"), week, 80, 80, today, "20200000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScoreTable t = WeekTable();
    EXPECT_EQ(ApplyTurnResult(t, c.turn), c.row);
    EXPECT_EQ(t.rows[c.row], c.stored);
    EXPECT_EQ(t.rows[2], WeekTable().rows[2]);  // nobody beat 500
    EXPECT_EQ(t.rows[3].Name, StoredName("BOBBY"));
  }
}

TEST(ApplyTurnResult, OnlyAHigherTotalTakesTheHighestScore) {
  ScoreTable tie = WeekTable();
  ApplyTurnResult(tie, Turn("BOB", 400));
  EXPECT_EQ(tie.rows[2], WeekTable().rows[2]);

  ScoreTable more = WeekTable();
  ApplyTurnResult(more, Turn("BOB", 401));
  EXPECT_EQ(more.rows[2], (PlayerRecord{StoredName("BOB"), kCall.WeekStart, 501, 501, kCall.WeekStart, "22220000"}));
  EXPECT_EQ(more.rows[4].Score, 501);
}

TEST(ApplyTurnResult, AFullTableGivesTheNewcomerRow75) {
  ScoreTable t = WeekTable();
  for (int r = 3; r <= 75; ++r) t.rows[r] = Player("P" + std::to_string(r), 1000 - r, kWeek, kWeek);
  EXPECT_EQ(ApplyTurnResult(t, Turn("NEWCOMER", 5)), 75);
  EXPECT_EQ(t.rows[75].Name, StoredName("NEWCOMER"));
  EXPECT_EQ(t.rows[75].Score, 5);  // not the points of P75
  EXPECT_EQ(t.rows[74].Name, StoredName("P74"));
}

class UpdateScores : public ::testing::Test {
 protected:
  TempDir dir;

  std::unique_ptr<RecordsCall> Call(test::CallOptions o = {}) { return test::AdmittedCall(dir, std::move(o)); }
};

TEST_F(UpdateScores, RereadsTheFileSoAnotherNodesResultSurvives) {
  auto call = Call({.userName = "Ann Lee"});
  // Meanwhile another node stored BOB's turn.
  ScoreTable other = test::StoredTable(dir);
  other.rows[3] = Player("BOB", 100, call->dates.WeekStart, call->dates.Today, "00200000");
  test::PlantTable(dir, other);

  const uint64_t before = call->harness.fake.clock.now();
  call->harness.fake.console.type("N", before + 100);  // a key would cut the wait short
  call->EndTurn(225);

  EXPECT_GE(call->harness.fake.clock.now() - before, uint64_t(3 * 18.2));  // the 3-second wait
  const ScoreTable stored = test::StoredTable(dir);
  EXPECT_EQ(stored.rows[3], (PlayerRecord{StoredName("Ann Lee"), call->dates.WeekStart, 225, 225,
                                          call->dates.Today, "00200000"}));
  EXPECT_EQ(stored.rows[4].Name, StoredName("BOB"));
  EXPECT_EQ(stored.rows[2].Score, 225);
  EXPECT_EQ(call->records.table().rows, stored.rows);
  EXPECT_EQ(call->Screen(18).substr(2, 23), "View The Top 12 Scores?");
  EXPECT_EQ(call->harness.fake.console.pendingKeys(), 0u);
  EXPECT_TRUE(call->Notes().empty());
}

TEST_F(UpdateScores, WritesBothBulletins) {
  auto call = Call();
  call->harness.fake.console.type("N");
  call->EndTurn(350, 0, {0, "22000000"});

  const std::string ascii = dir.read("BULL.TXT"), colour = dir.read("BULLC.TXT");
  EXPECT_EQ(ascii.find("@X"), std::string::npos);
  EXPECT_NE(colour.find("@X0C"), std::string::npos);
  EXPECT_EQ(std::regex_replace(colour, std::regex("@X[0-9A-F]{2}"), ""), ascii);
  EXPECT_EQ(ascii.size(), 19 * 2 + 9 * 78 + 10 * 79u);
  EXPECT_NE(ascii.find("Ann Lee"), std::string::npos);
  EXPECT_NE(ascii.find("     116 "), std::string::npos);  // 350 over 3 days
}

TEST_F(UpdateScores, BulletinsSwitchedOffStillOfferTheStandings) {
  auto call = Call({.bulletins = false});
  call->harness.fake.console.type("N");
  call->EndTurn(50);
  EXPECT_FALSE(dir.exists("BULL.TXT"));
  EXPECT_FALSE(dir.exists("BULLC.TXT"));
  EXPECT_FALSE(dir.exists("NONE"));
  EXPECT_FALSE(dir.exists("none"));
  EXPECT_EQ(test::StoredTable(dir).rows[3].Score, 50);
  EXPECT_EQ(call->Screen(18).substr(2, 23), "View The Top 12 Scores?");
}

TEST_F(UpdateScores, YesShowsTheStandingsAndWaitsForAKey) {
  auto call = Call();
  call->harness.fake.console.type("xYq");
  call->EndTurn(75);
  EXPECT_EQ(call->harness.fake.console.pendingKeys(), 0u);
  EXPECT_NE(call->Screen(9).find("Ann Lee"), std::string::npos);
  EXPECT_EQ(call->Screen(21).substr(33), "Press Any Key");
  EXPECT_EQ(call->harness.kit.Video().at(21, 34).attr, 13);
}

TEST_F(UpdateScores, OfferAfterARefusalAndAfterTheLineDropped) {
  auto call = Call();
  call->harness.fake.console.type("N");
  call->records.OfferStandings(true, CarrierLoss::None);
  EXPECT_EQ(call->Screen(18).substr(20, 23), "View The Top 12 Scores?");
  EXPECT_EQ(call->harness.kit.Video().at(18, 21).attr, 12);

  auto dropped = Call();
  dropped->harness.fake.console.type("Y");
  dropped->records.OfferStandings(false, CarrierLoss::Detected);
  EXPECT_EQ(dropped->harness.fake.console.pendingKeys(), 1u);
  EXPECT_FALSE(dropped->ScreenHas("View The Top 12 Scores?"));
}

TEST_F(UpdateScores, CloseWithoutUpdateStoresNothingAndShowsTheNewestTable) {
  auto call = Call();
  // Meanwhile another node stored BOB's turn.
  ScoreTable other = test::StoredTable(dir);
  other.rows[3] = Player("BOB", 100, call->dates.WeekStart, call->dates.Today, "00200000");
  test::PlantTable(dir, other);
  const std::string before = dir.read(kScoreFileName);
  call->records.CloseWithoutUpdate();
  EXPECT_TRUE(dir.read(kScoreFileName) == before);
  // The bulletins come from the file as it is now: BOB is in them, the
  // dropped caller (only in memory) is not.
  for (const char* bulletin : {"BULL.TXT", "BULLC.TXT"}) {
    EXPECT_NE(dir.read(bulletin).find("BOB"), std::string::npos) << bulletin;
    EXPECT_EQ(dir.read(bulletin).find("Ann Lee"), std::string::npos) << bulletin;
  }
  EXPECT_TRUE(call->Notes().empty());
}

TEST_F(UpdateScores, FailedWritesLeaveTheOldFilesAndTellTheSysop) {
  auto call = Call({.remote = true});
  // Both the score file and the ASCII bulletin become links to files whose
  // temporary neighbours cannot be created (the names would be too long).
  const std::string scoreTarget(250, 'S'), bulletinTarget(250, 'B');
  std::filesystem::rename(dir.file(kScoreFileName), dir.file(scoreTarget));
  std::filesystem::create_symlink(scoreTarget, dir.file(kScoreFileName));
  dir.write(bulletinTarget, "old bulletin");
  std::filesystem::create_symlink(bulletinTarget, dir.file("BULL.TXT"));
  const std::string score = dir.read(scoreTarget);

  call->harness.fake.console.type("N");
  call->EndTurn(300);
  EXPECT_TRUE(dir.read(scoreTarget) == score);
  EXPECT_EQ(dir.read(bulletinTarget), "old bulletin");
  ASSERT_EQ(call->Notes().size(), 2u);
  EXPECT_NE(call->Notes()[0].find("score file"), std::string::npos);
  EXPECT_NE(call->Notes()[1].find("ASCII bulletin"), std::string::npos);
  // The other bulletin was written, from the file as it is: the result that
  // could not be stored is not in it.
  EXPECT_NE(dir.read("BULLC.TXT").find("No One Yet"), std::string::npos);
  EXPECT_EQ(dir.read("BULLC.TXT").find("Ann Lee"), std::string::npos);
  EXPECT_NE(call->harness.Sent().find(kScoreNotSaved), std::string::npos);
  EXPECT_EQ(call->Screen(18).substr(2, 23), "View The Top 12 Scores?");
}

TEST_F(UpdateScores, AnUnreadableScoreFileIsNotOverwritten) {
  auto call = Call();
  std::filesystem::remove(dir.file(kScoreFileName));
  std::filesystem::create_symlink("/proc/self/mem", dir.file(kScoreFileName));
  call->harness.fake.console.type("N");
  call->EndTurn(300);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file(kScoreFileName)));
  ASSERT_EQ(call->Notes().size(), 1u);
  EXPECT_NE(call->Notes()[0].find("not stored"), std::string::npos);
}

TEST_F(UpdateScores, AScoreFileDeletedDuringTheCallIsWrittenAnew) {
  auto call = Call();
  std::filesystem::remove(dir.file(kScoreFileName));
  call->harness.fake.console.type("N");
  call->EndTurn(40);
  const ScoreTable stored = test::StoredTable(dir);
  EXPECT_EQ(stored.rows[3].Name, StoredName("Ann Lee"));
  EXPECT_EQ(stored.rows[1].WeekOf, call->dates.WeekStart);
}

// The same caller on two nodes at once, each admitted before the other
// stored anything: the second result builds on the first, as the file
// holds it then, and overwrites nothing of it.
TEST_F(UpdateScores, TheSameCallerOnTwoNodesKeepsBothResults) {
  auto first = Call({.userName = "Ann Lee"});
  auto second = Call({.userName = "Ann Lee"});
  const PlayerStanding found{};  // what both admissions saw: a new player
  first->harness.fake.console.type("N");
  ASSERT_EQ(first->EndTurn(100, 0, found), Records::Stored::Yes);
  second->harness.fake.console.type("N");
  ASSERT_EQ(second->EndTurn(40, 2, found), Records::Stored::Yes);  // Monday, made up
  const ScoreTable stored = test::StoredTable(dir);
  EXPECT_EQ(stored.rows[3], (PlayerRecord{StoredName("Ann Lee"), second->dates.WeekStart, 140, 140,
                                          second->dates.Today, "02200000"}));
  EXPECT_TRUE(IsEmptyRecord(stored.rows[4]));
}

// Both nodes playing the same day's turn: the first stored keeps it, and the
// second is not stored (one turn a day), the sysop told why.
TEST_F(UpdateScores, TheSameCallerOnTwoNodesGetsOneTurnForTheSameDay) {
  auto first = Call({.userName = "Ann Lee"});
  auto second = Call({.userName = "Ann Lee"});
  first->harness.fake.console.type("N");
  ASSERT_EQ(first->EndTurn(100, 0, {}), Records::Stored::Yes);
  second->harness.fake.console.type("N");
  EXPECT_EQ(second->EndTurn(40, 0, {}), Records::Stored::No);
  const ScoreTable stored = test::StoredTable(dir);
  EXPECT_EQ(stored.rows[3].Score, 100);
  EXPECT_TRUE(IsEmptyRecord(stored.rows[4]));
  ASSERT_FALSE(second->Notes().empty());
  EXPECT_NE(second->Notes().back().find("same day"), std::string::npos);
}

// A call that changed nothing (the caller hung up at the first menu) leaves
// the bulletins as they are: the same files, not rewritten.
TEST_F(UpdateScores, ACallThatChangedNothingRewritesNoBulletin) {
  auto call = Call();
  call->harness.fake.console.type("N");
  call->EndTurn(60);
  struct stat ascii {}, colour {};
  ASSERT_EQ(stat(dir.file("BULL.TXT").c_str(), &ascii), 0);
  ASSERT_EQ(stat(dir.file("BULLC.TXT").c_str(), &colour), 0);

  auto hungUp = Call({.userName = "Bob Day"});
  hungUp->records.CloseWithoutUpdate();
  struct stat after {};
  ASSERT_EQ(stat(dir.file("BULL.TXT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, ascii.st_ino);
  ASSERT_EQ(stat(dir.file("BULLC.TXT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, colour.st_ino);
  EXPECT_TRUE(hungUp->Notes().empty());

  // One that changed a bulletin's content writes it.
  dir.write("BULL.TXT", "stale");
  auto again = Call({.userName = "Cy Oak"});
  again->records.CloseWithoutUpdate();
  EXPECT_NE(dir.read("BULL.TXT").find("Ann Lee"), std::string::npos);
}

}  // namespace
}  // namespace vorda
