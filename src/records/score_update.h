#pragma once
// The change a finished turn makes to the week's table.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/dates.h"
#include "records/score_file.h"

namespace vorda {

// The caller's week as the caller's row showed it.
struct PlayerStanding {
  int32_t points = 0;
  std::string dayFlags = "00000000";
  bool operator==(const PlayerStanding&) const = default;
};

// Whether `row` is the caller's own: a player's row under exactly the
// caller's stored name (FindPlayerRow also gives a longer name's row, or
// row 75 of a full table, to a caller who has none).
bool IsCallersRow(const PlayerRecord& row, std::string_view userName);
// The caller's points and day flags in `row`, or a new player's (0 and
// "00000000") when it is not the caller's own.
PlayerStanding StandingIn(const PlayerRecord& row, std::string_view userName);

struct TurnResult {
  std::string userName;
  int32_t callPoints = 0;  // the points of every game of the call, each counted once
  int missedDay = 0;       // 0 today's turn, else the weekday made up
  // The caller's standing as found at admission: what the result builds on
  // when the caller's row is no longer in the table.
  PlayerStanding found;
  CallDates dates;
};

// The flags with weekday `day` (1..7) marked "2" when it was "0"; always
// eight characters.
std::string MarkDay(std::string flags, int day);

// On a table just read from the file: the caller's row as it stands now
// (another node may have stored a turn of the same caller meanwhile) gets
// the call's points and the day played; the highest score is taken only by
// a higher total, not an equal one.  Returns the caller's row.
int ApplyTurnResult(ScoreTable& table, const TurnResult& result);

// Whether the day this turn is credited to was open when the caller was
// admitted but is marked in the caller's row as the file holds it now:
// another node stored the same caller's turn for that day meanwhile, and a
// second one for the same day is not stored.
bool CreditedDayTakenMeanwhile(const ScoreTable& table, const TurnResult& result);

}  // namespace vorda
