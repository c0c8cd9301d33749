#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "record_print.h"
#include "records/score_file.h"

namespace vorda {
namespace {

constexpr double kWeek = 45725.0;
constexpr double kToday = 45727.5;

PlayerRecord Player(std::string name, int32_t score) {
  return {StoredName(name), kWeek, score, score, kToday, "02000000"};
}

// Score files as the door finds them: whole, cut short inside a record,
// empty, and with every player row taken.
std::vector<std::string> Files() {
  ScoreTable some = NewScoreTable(kWeek, kToday);
  some.rows[1] = Player("CHAMP", 900);
  some.rows[3] = Player("BOBBY", 300);
  some.rows[4] = Player("BOB", 200);
  some.rows[5] = Player("A NAME OF EXACTLY 25 CHAR", 100);
  ScoreTable full = NewScoreTable(kWeek, kToday);
  for (int r = 3; r <= ScoreTable::kRows; ++r) full.rows[r] = Player("P" + std::to_string(r), 1000 - r);
  const std::string whole = EncodeScoreTable(some);
  return {whole, whole.substr(0, 4 * ScoreTable::kRecordSize + 20), "", EncodeScoreTable(full)};
}

// The rows and the caller's row read from the bytes are those of the table
// made of them, with a row given in place of one of the file's or not.
TEST(ScoreRows, TheBytesGiveTheRowsAndTheCallersRowOfTheTable) {
  const std::vector<std::string> names = {"BOB",  "BOBBY", "BO",  "A NAME OF EXACTLY 25 CHARS AND MORE",
                                          "P40",  "P75",   "NEW", "No One Yet"};
  for (const std::string& bytes : Files()) {
    const ScoreTable table = DecodeScoreTable(bytes, kWeek, kToday);
    for (int k = 1; k <= ScoreTable::kRows; ++k)
      ASSERT_EQ(DecodeScoreRow(bytes, k, kWeek, kToday), table.rows[size_t(k)]) << bytes.size() << " row " << k;
    for (const std::string& name : names) {
      EXPECT_EQ(FindPlayerRowInFile(bytes, name), FindPlayerRow(table, name)) << bytes.size() << " " << name;
      const std::vector<std::pair<int, PlayerRecord>> given = {
          {3, EmptyRecord(kWeek, kToday)}, {4, Player(name, 5)}, {6, Player(name, 5)}, {75, Player("X", 1)}};
      for (const auto& [row, record] : given) {
        ScoreTable changed = table;
        changed.rows[size_t(row)] = record;
        EXPECT_EQ(FindPlayerRowInFile(bytes, name, &record, row), FindPlayerRow(changed, name))
            << bytes.size() << " " << name << " given row " << row;
      }
    }
  }
}

}  // namespace
}  // namespace vorda
