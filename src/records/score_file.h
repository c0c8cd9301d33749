#pragma once
// The score file "VORDA.ply": 75 records of 57 bytes, no header,
// little-endian integers, IEEE-754 doubles, blank-padded texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorda {

struct PlayerRecord {
  std::string Name;        // up to 25 characters in the file
  double WeekOf = 0;       // WeekStart of the week the record was last written
  int32_t Points = 0;
  int32_t Score = 0;
  double LastOn = 0;
  std::string DayFlags = "00000000";
  bool operator==(const PlayerRecord&) const = default;
};

// Rows 1..75 ([0] unused): 1 last week's champion, 2 the highest weekly
// score ever, 3..75 the week's players in descending order of Score.
struct ScoreTable {
  static constexpr int kRows = 75;
  static constexpr int kRecordSize = 57;
  std::array<PlayerRecord, kRows + 1> rows{};
};

PlayerRecord EmptyRecord(double weekStart, double today);
bool IsEmptyRecord(const PlayerRecord& record);

// Byte image of the whole file, and back.  A shorter image is read for the
// whole records it holds; the rest count as empty records of that week.
std::string EncodeScoreTable(const ScoreTable& table);
ScoreTable DecodeScoreTable(std::string_view bytes, double weekStart, double today);

void SortScoreRows(ScoreTable& table);
int FindPlayerRow(const ScoreTable& table, std::string_view userName);

}  // namespace vorda
