#include "records/score_update.h"

#include <algorithm>

namespace vorda {

bool IsCallersRow(const PlayerRecord& row, std::string_view userName) {
  return !IsEmptyRecord(row) && StoredName(row.Name) == StoredName(userName);
}

PlayerStanding StandingIn(const PlayerRecord& row, std::string_view userName) {
  if (!IsCallersRow(row, userName)) return {};
  return {row.Points, row.DayFlags};
}

std::string MarkDay(std::string flags, int day) {
  flags.resize(kFlagsWidth, '0');
  if (day >= 1 && day <= 7 && flags[day - 1] == '0') flags[day - 1] = '2';
  return flags;
}

namespace {
int CreditedDay(const TurnResult& result) {
  return result.missedDay > 0 ? result.missedDay : result.dates.Weekday;
}
bool Marked(const std::string& flags, int day) { return day >= 1 && size_t(day) <= flags.size() && flags[day - 1] == '2'; }
}  // namespace

bool CreditedDayTakenMeanwhile(const ScoreTable& table, const TurnResult& result) {
  const int row = FindPlayerRow(table, result.userName);
  if (!IsCallersRow(table.rows[row], result.userName)) return false;
  const int day = CreditedDay(result);
  return !Marked(result.found.dayFlags, day) && Marked(StandingIn(table.rows[row], result.userName).dayFlags, day);
}

int ApplyTurnResult(ScoreTable& table, const TurnResult& result) {
  const int row = FindPlayerRow(table, result.userName);
  PlayerRecord& mine = table.rows[row];
  const PlayerStanding now = IsCallersRow(mine, result.userName) ? StandingIn(mine, result.userName) : result.found;
  // A total read from a damaged score file may lie near the largest number
  // the file can hold; it stops there rather than turning negative.
  const int32_t total =
      int32_t(std::clamp<int64_t>(int64_t(now.points) + result.callPoints, INT32_MIN, INT32_MAX));
  const std::string name = StoredName(result.userName);
  const double weekStart = result.dates.WeekStart;

  PlayerRecord& high = table.rows[2];
  if (total > high.Score) {
    high.Name = name;
    high.WeekOf = weekStart;
    high.LastOn = weekStart;
    high.Points = total;
    high.Score = total;
  }

  mine.Name = name;
  mine.WeekOf = weekStart;
  mine.LastOn = result.dates.Today;
  mine.Points = total;
  mine.Score = total;
  mine.DayFlags = MarkDay(now.dayFlags, CreditedDay(result));
  return row;
}

}  // namespace vorda
