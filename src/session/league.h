#pragma once
// The league in the door's commands and calls: the league file of the
// game's directory read once, its overrides of the configuration, the
// packet after a stored turn, --check's league section, --league-merge and
// --standings=league.

#include <optional>
#include <string>

#include "platform/text_out.h"
#include "records/dates.h"
#include "records/league.h"
#include "records/records.h"
#include "records/standings_export.h"
#include "session/config.h"

namespace vorda {

// The league file of the working directory, when there is one that can be
// used; a league file with faults is noted (`note`) and ignored, so the
// board plays on its own.
std::optional<LeagueFile> CallLeague(const std::function<void(std::string_view)>& note);

// The call's settings on a board of a league: the league's games per turn
// and wildcards in place of configuration lines 6 and 9, the week's letters
// drawn from the league's seed, and the board's packet after a stored turn.
void ApplyLeague(const LeagueFile& league, DoorConfig& config, RecordsSettings& settings, Terminal& term);

// --check: the league file and what it changes.
void CheckLeagueSection(TextOut& out, TextOut& err);

// What --league-merge was told by the mailer's exec hook.
struct LeagueMergeRequest {
  std::string received;  // --received=PATH: the one file the mailer took in
  std::string sender;    // --sender=ADDRESS: the remote's (first) address
  std::string passwordProtected;  // --protected=0|1
};
// The exit code: 0 when the league's files were worked through (a refused
// packet is set aside and noted), 1 when they could not be.
int RunLeagueMerge(const LeagueMergeRequest& request, const CallDates& now, TextOut& out, TextOut& err);

// --standings=league[:FORMAT]: the league's standings this board last took in.
int RunLeagueStandingsCommand(StandingsFormat format, TextOut& out, TextOut& err);

}  // namespace vorda
