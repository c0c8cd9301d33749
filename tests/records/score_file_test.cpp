#include "records/score_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "record_print.h"
#include "temp_dir.h"

namespace vorda {
namespace {

constexpr double kWeek = 45725.0;     // Sunday 3/9/2025
constexpr double kToday = 45727.5;    // Tuesday 3/11/2025, noon

PlayerRecord Player(std::string name, int32_t score, std::string flags = "00000000") {
  return {std::move(name), kWeek, score, score, kToday, std::move(flags)};
}

TEST(ScoreFile, RecordMatchesTheByteLayout) {
  ScoreTable table = NewScoreTable(kWeek, kToday);
  table.rows[1] = {"BOB", kWeek, 350, -2, kToday, "0220000"};  // flags one short: padded
  const std::string bytes = EncodeScoreTable(table);

  // Name, blank-padded to 25; WeekOf 45725.0; Points 350; Score -2;
  // LastOn 45727.5; DayFlags padded to 8.
  const std::string golden = std::string("BOB") + std::string(22, ' ') +
                             std::string("\x00\x00\x00\x00\xa0\x53\xe6\x40", 8) +
                             std::string("\x5e\x01\x00\x00", 4) +
                             std::string("\xfe\xff\xff\xff", 4) +
                             std::string("\x00\x00\x00\x00\xf0\x53\xe6\x40", 8) + "0220000 ";
  ASSERT_EQ(golden.size(), 57u);
  ASSERT_EQ(bytes.size(), 4275u);
  EXPECT_EQ(bytes.substr(0, 57), golden);

  // Every other record is an empty one, at offset 57 x (k - 1).
  const std::string empty = EncodeScoreTable(NewScoreTable(kWeek, kToday)).substr(0, 57);
  EXPECT_EQ(empty.substr(0, 25), "No One Yet               ");
  EXPECT_EQ(empty.substr(49), "00000000");
  for (int k = 2; k <= 75; ++k) EXPECT_EQ(bytes.substr(57 * (k - 1), 57), empty) << "record " << k;

  // A name longer than 25 is cut.
  table.rows[1].Name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  EXPECT_EQ(EncodeScoreTable(table).substr(0, 25), "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

TEST(ScoreFile, DecodeGivesBackWhatWasEncoded) {
  ScoreTable table = NewScoreTable(kWeek, kToday);
  table.rows[1] = {StoredName("CHAMP"), kWeek - 7, 700, 700, 45720.123456789, "22222220"};
  table.rows[2] = {StoredName("HIGH"), 45000.0, -1, 2147483647, 45000.0, "02000000"};
  table.rows[40] = {StoredName("MID"), kWeek, -2147483647 - 1, 5, 0.1, "0\xff" "000000"};
  EXPECT_EQ(DecodeScoreTable(EncodeScoreTable(table), 0, 0).rows, table.rows);
}

TEST(ScoreFile, ShortImageKeepsItsWholeRecordsAndTheRestAreEmpty) {
  ScoreTable table = NewScoreTable(1.0, 2.0);
  table.rows[1] = Player(StoredName("ONE"), 10);
  table.rows[2] = Player(StoredName("TWO"), 20);
  table.rows[3] = Player(StoredName("THREE"), 30);
  const std::string bytes = EncodeScoreTable(table);

  const ScoreTable got = DecodeScoreTable(std::string_view(bytes).substr(0, 57 * 2 + 30), kWeek, kToday);
  EXPECT_EQ(got.rows[1], table.rows[1]);
  EXPECT_EQ(got.rows[2], table.rows[2]);
  for (int k = 3; k <= 75; ++k) EXPECT_EQ(got.rows[k], EmptyRecord(kWeek, kToday)) << k;

  const ScoreTable none = DecodeScoreTable("", kWeek, kToday);
  EXPECT_EQ(none.rows, NewScoreTable(kWeek, kToday).rows);

  // Bytes past record 75 are ignored.
  EXPECT_EQ(DecodeScoreTable(bytes + "trailing", 0, 0).rows, table.rows);
}

TEST(ScoreFile, EmptyRecordIsKnownByItsFirstSixCharacters) {
  EXPECT_TRUE(IsEmptyRecord(EmptyRecord(kWeek, kToday)));
  EXPECT_TRUE(IsEmptyRecord(Player("No One", 0)));
  EXPECT_TRUE(IsEmptyRecord(Player("No One Else", 9)));
  EXPECT_FALSE(IsEmptyRecord(Player("No On", 0)));
  EXPECT_FALSE(IsEmptyRecord(Player("no one yet", 0)));
  EXPECT_FALSE(IsEmptyRecord(Player("", 0)));
}

TEST(SortScoreRows, HighestFirstAndEqualScoresKeepTheirOrder) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    ScoreTable table = NewScoreTable(kWeek, kToday);
    table.rows[1] = Player("CHAMP", 1);
    table.rows[2] = Player("HIGH", 2);
    const int players = 1 + int(rng() % 73);
    for (int r = 3; r < 3 + players; ++r)
      table.rows[r] = Player("P" + std::to_string(r), int32_t(rng() % 5) * 25);  // many ties

    std::vector<PlayerRecord> expected(table.rows.begin() + 3, table.rows.end());
    std::stable_sort(expected.begin(), expected.end(),
                     [](const PlayerRecord& a, const PlayerRecord& b) { return a.Score > b.Score; });
    SortScoreRows(table);
    EXPECT_EQ(table.rows[1].Name, "CHAMP");
    EXPECT_EQ(table.rows[2].Name, "HIGH");
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), table.rows.begin() + 3)) << "round " << round;
  }
}

TEST(SortScoreRows, NegativeScoresSinkBelowEmptyRows) {
  ScoreTable table = NewScoreTable(kWeek, kToday);
  table.rows[3] = Player("MINUS", -5);
  table.rows[4] = Player("PLUS", 5);
  SortScoreRows(table);
  EXPECT_EQ(table.rows[3].Name, "PLUS");
  EXPECT_TRUE(IsEmptyRecord(table.rows[4]));
  EXPECT_EQ(table.rows[75].Name, "MINUS");
}

TEST(FindPlayerRow, MatchesTheWholeName) {
  ScoreTable table = NewScoreTable(kWeek, kToday);
  table.rows[3] = Player(StoredName("BOBBY"), 300);
  table.rows[4] = Player(StoredName("BOB"), 200);
  table.rows[5] = Player("Ann Lee", 100);  // changed during the call: not padded
  table.rows[6] = Player(StoredName("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 50);

  struct Case {
    std::string_view name;
    int row;
  } const cases[] = {
      {"BOBBY", 3},
      {"BOB", 4},                         // not BOBBY's record
      {"B", 7},                           // a one-letter name is a new player
      {"bob", 7},                         // names are case-sensitive
      {"BOB  ", 4},                       // trailing blanks do not count
      {"Ann Lee", 5},
      {"Ann", 7},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 6},  // longer than 25: finds the record cut for it
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", 6},
      {"", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(FindPlayerRow(table, c.name), c.row) << "'" << c.name << "'";
}

TEST(FindPlayerRow, AFullTableGivesANewPlayerRow75) {
  ScoreTable table = NewScoreTable(kWeek, kToday);
  for (int r = 3; r <= 75; ++r) table.rows[r] = Player(StoredName("P" + std::to_string(r)), 100 - r);
  EXPECT_EQ(FindPlayerRow(table, "NEWCOMER"), 75);
  EXPECT_EQ(FindPlayerRow(table, "P75"), 75);
  EXPECT_EQ(FindPlayerRow(table, "P40"), 40);
  EXPECT_EQ(FindPlayerRow(table, "P3"), 3);
}

class ScoreFileOnDisk : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir.file("VORDA.ply");
};

TEST_F(ScoreFileOnDisk, CreateWritesSeventyFiveEmptyRecordsOfTheWeek) {
  ASSERT_TRUE(CreateScoreFile(path, kWeek, kToday));
  EXPECT_EQ(dir.read("VORDA.ply").size(), 4275u);
  const LoadedScoreTable loaded = LoadScoreTable(path, 0, 0);
  ASSERT_EQ(loaded.state, FileState::Read);
  for (int k = 1; k <= 75; ++k) EXPECT_EQ(loaded.table.rows[k], EmptyRecord(kWeek, kToday)) << k;
}

TEST_F(ScoreFileOnDisk, SaveSortsAndLoadReadsBack) {
  ScoreTable table = NewScoreTable(kWeek, kToday);
  table.rows[3] = Player(StoredName("LOW"), 25);
  table.rows[4] = Player(StoredName("HIGH"), 250);
  ASSERT_TRUE(SaveScoreTable(path, table));
  EXPECT_EQ(table.rows[3].Name, StoredName("HIGH"));  // sorted in memory too
  const LoadedScoreTable loaded = LoadScoreTable(path, 0, 0);
  EXPECT_EQ(loaded.state, FileState::Read);
  EXPECT_EQ(loaded.table.rows, table.rows);
}

TEST_F(ScoreFileOnDisk, MissingAndUnreadableFilesAreToldApart) {
  const LoadedScoreTable missing = LoadScoreTable(path, kWeek, kToday);
  EXPECT_EQ(missing.state, FileState::Missing);
  EXPECT_EQ(missing.table.rows, NewScoreTable(kWeek, kToday).rows);

  // Reading this file fails with an I/O error, even for root.
  std::filesystem::create_symlink("/proc/self/mem", path);
  const LoadedScoreTable unreadable = LoadScoreTable(path, kWeek, kToday);
  EXPECT_EQ(unreadable.state, FileState::Unreadable);
  EXPECT_NE(unreadable.error.find("VORDA.ply"), std::string::npos);
}

TEST_F(ScoreFileOnDisk, FailedSaveLeavesTheOldFile) {
  // The score file is a link to a file whose temporary neighbour cannot be
  // created (its name would be too long): reading works, replacing fails.
  const std::string target(250, 'x');
  dir.write(target, EncodeScoreTable(NewScoreTable(kWeek, kToday)));
  std::filesystem::create_symlink(target, path);
  const std::string before = dir.read("VORDA.ply");

  ScoreTable table = NewScoreTable(kWeek, kToday);
  table.rows[3] = Player("SOMEBODY", 99);
  std::string error;
  EXPECT_FALSE(SaveScoreTable(path, table, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(dir.read(target) == before);
}

}  // namespace
}  // namespace vorda
