#pragma once
// The change a finished turn makes to the week's table.

#include <cstdint>
#include <string>

#include "records/dates.h"
#include "records/score_file.h"

namespace vorda {

struct TurnResult {
  std::string userName;
  int32_t playerTotal = 0;              // the week's total, every game of the call counted once
  int missedDay = 0;                    // 0 today's turn, else the weekday made up
  std::string dayFlags = "00000000";    // the caller's flags as found at admission
  CallDates dates;
};

// The flags with weekday `day` (1..7) marked "2" when it was "0"; always
// eight characters.
std::string MarkDay(std::string flags, int day);

// On a table just read from the file: the highest score (taken only by a
// higher total, not an equal one), the caller's row and the day played.
// Returns the caller's row.
int ApplyTurnResult(ScoreTable& table, const TurnResult& result);

}  // namespace vorda
