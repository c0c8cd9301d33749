#pragma once
// The league's files on a board and on the hub: the board's packets into
// the mailer's outbound for the hub (with a file attach), the hub's merge
// of the packets that came into its inbound, and a board's taking in of
// the standings the hub sends back.  Every change is made under the lock of
// the game's directory, and every file is replaced as a whole.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/dates.h"
#include "records/league.h"

namespace vorda {

using LeagueNote = std::function<void(std::string_view)>;

// The league file of the game's directory: absent (no league), or read,
// with its faults.
struct LoadedLeague {
  bool present = false;
  std::optional<LeagueFile> league;
  std::vector<std::string> errors;  // the file's faults, or why it cannot be read
};
LoadedLeague LoadLeagueFile(std::string_view dataDir);

// The outbound files of a node (BSO): "OUTBOUND/NNNNnnnn", in
// "OUTBOUND.ZZZ" for a zone other than the hub's.
std::string NodeOutboundBase(const LeagueFile& league, const FidoAddress& node);

// Whether the letters file of `dataDir` holds the league's letters of the
// week (a board that joined in the middle of a week has its own until the
// next one); "" when it does, else why not.
std::string LeagueLettersDiffer(std::string_view dataDir, const LeagueFile& league, double weekStart);

// A board's count of packets: the newest made, when, whether it is attached
// for the mailer, whether a stored turn awaits the next packet, and the
// newest that the hub's standings say were merged.
struct BoardLeagueState {
  uint32_t sequence = 0;
  double made = 0;
  double attached = 0;  // 0: not attached (the mailer was busy with the hub)
  bool pending = false;
  uint32_t merged = 0;
  // The hub: the newest standings attached for each board.
  std::vector<std::pair<FidoAddress, uint32_t>> sent;
};
BoardLeagueState ReadBoardLeagueState(std::string_view dataDir);

// A board's sending, after a stored turn (`turnStored`) and at every run of
// the league command: a new packet of the week's rows when a turn awaits
// one and the last packet is older than the batch time; otherwise the
// newest packet attached again while the hub has not merged it and its last
// attach is older than the resend time.
void SendBoardResults(std::string_view dataDir, const LeagueFile& league, const CallDates& now, bool turnStored,
                      const LeagueNote& note);

// A file handed over by the mailer's exec hook, with who sent it.
struct ReceivedFile {
  std::string path;
  FileSender sender;
};

struct LeagueRun {
  int accepted = 0;
  int refused = 0;
  bool ok = true;  // false when the league's own files could not be read or written
};

// The hub: merges the packets of its inbound (or the one received file)
// into the league's standings and sends the standings to every board.
LeagueRun MergeLeaguePackets(std::string_view dataDir, const LeagueFile& hub, const CallDates& now,
                             const std::optional<ReceivedFile>& received, const LeagueNote& note);

// A board: takes in the newest standings from the hub, writes the league's
// bulletins, and sends what is due (SendBoardResults).
LeagueRun TakeLeagueStandings(std::string_view dataDir, const LeagueFile& league, const CallDates& now,
                              const std::optional<ReceivedFile>& received, const LeagueNote& note);

// The standings this board (or the hub) keeps, or nothing with the reason.
std::optional<LeagueStandings> ReadLeagueTable(std::string_view dataDir, std::string* error);

}  // namespace vorda
