#include "records/score_update.h"

namespace vorda {

std::string MarkDay(std::string flags, int day) {
  flags.resize(kFlagsWidth, '0');
  if (day >= 1 && day <= 7 && flags[day - 1] == '0') flags[day - 1] = '2';
  return flags;
}

int ApplyTurnResult(ScoreTable& table, const TurnResult& result) {
  const int row = FindPlayerRow(table, result.userName);
  const std::string name = StoredName(result.userName);
  const double weekStart = result.dates.WeekStart;

  PlayerRecord& high = table.rows[2];
  if (result.playerTotal > high.Score) {
    high.Name = name;
    high.WeekOf = weekStart;
    high.LastOn = weekStart;
    high.Points = result.playerTotal;
    high.Score = result.playerTotal;
  }

  PlayerRecord& mine = table.rows[row];
  mine.Name = name;
  mine.WeekOf = weekStart;
  mine.LastOn = result.dates.Today;
  mine.Points = result.playerTotal;
  mine.Score = result.playerTotal;
  mine.DayFlags = MarkDay(result.dayFlags, result.missedDay > 0 ? result.missedDay : result.dates.Weekday);
  return row;
}

}  // namespace vorda
