#pragma once
// The daily-turn admission and the main menu.  Each caller gets one turn
// per playing day, or a turn for an earlier unplayed day of the same week;
// an admitted caller reaches the main menu (instructions, standings, play,
// quit).  Control never comes back: every path ends in a way out.

#include <string>
#include <string_view>

#include "game/game.h"
#include "records/records.h"
#include "session/config.h"
#include "terminal/terminal.h"

namespace vorda {

enum class TurnKind {
  Today,      // today's turn
  MissedDay,  // offer a turn for the earlier day `day`
  Refused,    // every day of the week up to today is played
};

struct TurnDecision {
  TurnKind kind = TurnKind::Today;
  int day = 0;  // the weekday (1 = Sunday) offered for a missed day
  bool operator==(const TurnDecision&) const = default;
};

// The turn a caller with these day flags gets on `weekday` (1 = Sunday):
// today when today's flag is "0", else the latest earlier day whose flag is
// "0", else refusal.
TurnDecision DecideTurn(std::string_view dayFlags, int weekday);

// What the admission and the menu work with; all of it lives for the call.
struct CallParts {
  Terminal& term;
  Game& game;
  Records& records;
  const DoorConfig& config;
  CallDates dates;
  std::string userName;
};

// Finds the caller's row, decides the turn, and runs the main menu.  Ends
// in QuitToBBS or ExitAfterCarrierLoss; a door-ending event passes through.
[[noreturn]] void RunAdmission(CallParts& call);

}  // namespace vorda
