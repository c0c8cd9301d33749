/*
 * Joins a board's calls and its sysop commands to the league's records. For a call, the league
 * that CallLeague returns goes to ApplyLeague, which overwrites settings at once and leaves two
 * callbacks that work later, when a week is drawn or a turn is stored. The commands stand apart
 * from that path: the check and the merge load the league file afresh, while the standings command
 * reads only the stored table. Results go to out and complaints to err, so the two can be
 * redirected separately.
 */
#include "session/league.h"

#include <ctime>

#include "platform/league_spool.h"
#include "platform/local_time.h"
#include "platform/real_console.h"
#include "records/league_spool.h"
#include "session/text_helpers.h"

namespace vorda {
namespace {

// A note of the league's commands: to the sysop's log, and to standard error.
struct CommandNotes {
  TextOut& err;
  StartupReport log{false};
  void operator()(std::string_view message) {
    err << "vorda: " << ControlsShown(message) << '\n';
    log.report(ControlsShown(message) + "\n");
  }
};

}  // namespace

// Both empty answers mean the board plays on its own, but only a file that is present and faulty
// causes a note; a missing one is the ordinary case and stays silent.
std::optional<LeagueFile> CallLeague(const std::function<void(std::string_view)>& note) {
  LoadedLeague loaded = LoadLeagueFile("");
  if (!loaded.present) return std::nullopt;
  if (!loaded.league) {
    std::string why;
    // The separator depends on what is already gathered, so errors "a" and "b" become "a; b", with
    // nothing before the first.
    for (const std::string& e : loaded.errors) why += (why.empty() ? "" : "; ") + e;
    note("The league file " + std::string(kLeagueFileName) + " cannot be used (" + why +
         "); the board plays on its own");
    return std::nullopt;
  }
  return loaded.league;
}

void ApplyLeague(const LeagueFile& league, DoorConfig& config, RecordsSettings& settings, Terminal& term) {
  // Configuration and records each hold their own copy of these numbers, so both are set together;
  // changing one alone would let them disagree.
  config.GamesPerDay = settings.GamesPerDay = league.GamesPerDay;
  config.WildcardCount = settings.WildcardCount = league.WildcardCount;
  settings.weekDraw = [seed = league.seed](double weekStart) { return LeagueDraw(seed, weekStart); };
  // The league is copied because this runs later, when the caller's object may be gone. The
  // terminal is held by reference and must outlive every use of these settings.
  settings.turnStored = [league, &term] {
    // The dates are worked out when the turn is stored, so a call that runs past midnight sends
    // its results under the new date.
    SendBoardResults("", league, ComputeCallDates(term.platform().calendar.now()), true,
                     [&term](std::string_view m) { term.SysopNote(m); });
  };
}

void CheckLeagueSection(TextOut& out, TextOut& err) {
  const LoadedLeague loaded = LoadLeagueFile("");
  if (!loaded.present) {
    out << "league file (" << kLeagueFileName << "): none, the board is in no league\n";
    return;
  }
  out << "league file: " << kLeagueFileName << '\n';
  // A faulty file is reported on both streams: each error on err, and the consequence on out, so
  // the section still reads complete.
  if (!loaded.league) {
    for (const std::string& e : loaded.errors) err << "vorda: " << kLeagueFileName << " " << ControlsShown(e) << '\n';
    out << "league: the league file cannot be used; the board plays on its own\n";
    return;
  }
  const LeagueFile& l = *loaded.league;
  out << "league: " << ControlsShown(l.name) << '\n';
  out << "league board: " << ControlsShown(l.boardName) << " (" << l.address.text() << ")"
      << (l.isHub() ? ", the league's hub" : "") << '\n';
  out << "league hub: " << l.hub.text() << '\n';
  out << "league games per turn: " << std::to_string(l.GamesPerDay) << " (in place of configuration line 6)\n";
  out << "league wildcards: " << std::to_string(l.WildcardCount) << " (in place of configuration line 9)\n";
  out << "league outbound: " << ControlsShown(l.outbound) << '\n';
  out << "league inbound (password-protected sessions): " << ControlsShown(l.inbound) << '\n';
  out << "league bulletins: " << ControlsShown(l.asciiBulletinPath) << ", " << ControlsShown(l.colorBulletinPath)
      << '\n';
  out << "league sender check: "
      << (l.senderCheck ? "yes, files are taken only through the mailer's exec hook, from the board they name"
                        : "no, every file in the protected inbound is taken")
      << '\n';
  for (const LeagueMember& m : l.members)
    out << "league member: " << m.address.text() << " " << ControlsShown(m.name) << '\n';
  if (!regularFolder(l.inbound)) err << "vorda: the league's inbound " << ControlsShown(l.inbound) << " is no folder\n";
  if (!l.isHub()) {
    const CallDates now = ComputeCallDates(localDateTimeAt(std::time(nullptr)));
    // An empty answer means the letters agree; any other text is printed as the explanation.
    const std::string differ = LeagueLettersDiffer("", l, now.WeekStart);
    out << "league letters: " << (differ.empty() ? "this week's are the league's" : differ) << '\n';
    const BoardLeagueState state = ReadBoardLeagueState("");
    out << "league packets: " << std::to_string(state.sequence) << " made, the hub's standings name "
        << std::to_string(state.merged) << (state.pending ? "; a stored turn waits for the next packet" : "") << '\n';
  }
  // An empty member list draws no complaint; only a list that has entries and leaves this board
  // out does.
  if (!l.isHub() && !l.member(l.address) && !l.members.empty())
    err << "vorda: " << kLeagueFileName << " lists members but not this board's address\n";
}

int RunLeagueMerge(const LeagueMergeRequest& request, const CallDates& now, TextOut& out, TextOut& err) {
  CommandNotes notes{err};
  LeagueNote note = [&notes](std::string_view m) { notes(m); };
  const LoadedLeague loaded = LoadLeagueFile("");
  if (!loaded.league) {
    if (!loaded.present) err << "vorda: there is no league file " << kLeagueFileName << " here\n";
    for (const std::string& e : loaded.errors) err << "vorda: " << kLeagueFileName << " " << ControlsShown(e) << '\n';
    return 1;
  }
  // Stays empty without a received path, and a sender given alone is then neither parsed nor
  // reported.
  std::optional<ReceivedFile> received;
  if (!request.received.empty()) {
    received = ReceivedFile{request.received, {}};
    if (!request.sender.empty()) {
      // A malformed address ends the command here, before any packet or standings are worked on.
      const auto sender = ParseFidoAddress(request.sender);
      if (!sender) {
        err << "vorda: --sender needs an address of the form zone:net/node, not '" << ControlsShown(request.sender)
            << "'\n";
        return 1;
      }
      // Only the exact text "1" counts as protected; "0", "yes" and an empty value all give false.
      received->sender = {true, request.passwordProtected == "1", *sender};
    }
  }
  const LeagueFile& league = *loaded.league;
  const LeagueRun run = league.isHub() ? MergeLeaguePackets("", league, now, received, note)
                                       : TakeLeagueStandings("", league, now, received, note);
  out << (league.isHub() ? "league packets merged: " : "league standings taken in: ") << std::to_string(run.accepted)
      << ", refused: " << std::to_string(run.refused) << '\n';
  // Refusals do not decide the exit code: 3 accepted and 1 refused still returns 0 when the run
  // itself is ok.
  return run.ok ? 0 : 1;
}

int RunLeagueStandingsCommand(StandingsFormat format, TextOut& out, TextOut& err) {
  std::string error;
  const auto standings = ReadLeagueTable("", &error);
  if (!standings) {
    err << "vorda: " << error << '\n';
    return 1;
  }
  out << FormatLeagueStandings(*standings, format);
  // The stream is asked after the write, so output that could not be written gives 1.
  return out.ok() ? 0 : 1;
}

}  // namespace vorda
