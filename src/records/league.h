#pragma once
// A league of boards: the league file a sysop writes (VORDA.LEA), the
// week's letters every board of the league deals, the packet in which a
// board sends its week to the league's hub, the hub's merge of those
// packets into the league's standings, and the league's standings page.
//
// Packets and standings travel between boards as files carried by the
// boards' mailers.  Each is a text of "key value" lines sealed by a last
// line "end LINES CHECKSUM": a file cut short or changed on its way lacks
// that line or fails its checksum, and is refused as a whole.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/letters.h"
#include "records/standings_export.h"

namespace vorda {

inline constexpr std::string_view kLeagueFileName = "VORDA.LEA";
// The standings a board last took in (on the hub: the league's own).
inline constexpr std::string_view kLeagueTableFileName = "VORDA.LGT";
// A board's count of its packets, and which of them the hub has merged.
inline constexpr std::string_view kLeagueStateFileName = "VORDA.LGS";
// Where a board keeps its newest packet and the hub the standings it sends.
inline constexpr std::string_view kLeagueOutFolder = "league-out";
// Where refused files are set aside, each with a note saying why.
inline constexpr std::string_view kLeagueRefusedFolder = "league-refused";
// The names the mailer carries: packets start with "vlp-", standings with "vls-".
inline constexpr std::string_view kPacketPrefix = "vlp-";
inline constexpr std::string_view kStandingsPrefix = "vls-";
// No packet or standings file is larger (50 boards of 75 players take 200 KB).
inline constexpr long long kLeagueFileMaxBytes = 4 << 20;

// A node's address as the mailer knows it: zone:net/node.
struct FidoAddress {
  int zone = 0, net = 0, node = 0;
  auto operator<=>(const FidoAddress&) const = default;
  std::string text() const;
};
std::optional<FidoAddress> ParseFidoAddress(std::string_view text);

struct LeagueMember {
  FidoAddress address;
  std::string name;
};

struct LeagueFile {
  std::string name;            // league: the league's name
  FidoAddress address;         // address: this board
  std::string boardName;       // board: this board's name in the standings
  FidoAddress hub;             // hub: the board that merges
  std::string seed;            // seed: the league's letters
  int GamesPerDay = 1;         // games: 1..3, in place of configuration line 6
  int WildcardCount = 1;       // wildcards: 1..7, in place of configuration line 9
  std::string outbound;        // outbound: the mailer's outbound folder (BSO) for the league's zone
  std::string inbound;         // inbound: the mailer's inbound for password-protected sessions
  std::string asciiBulletinPath = "NONE";  // ascii-bulletin
  std::string colorBulletinPath = "NONE";  // color-bulletin
  std::vector<LeagueMember> members;       // member (the hub's file): the league's boards
  bool senderCheck = true;     // sender-check: take a file only with its sender named by the mailer
  int batchMinutes = 5;        // batch-minutes: at most one packet in this many minutes
  int resendMinutes = 60;      // resend-minutes: a packet not yet merged is attached again after this
  bool isHub() const { return address == hub; }
  const LeagueMember* member(const FidoAddress& a) const;
};

struct ParsedLeagueFile {
  std::optional<LeagueFile> league;
  std::vector<std::string> errors;  // "line N: ...", one for each fault
};
ParsedLeagueFile ParseLeagueFile(std::string_view content);

// The week's letters of the league: drawn from its seed and the week's
// Sunday alone, so every board deals the same letters on the same weekday.
UniformDraw LeagueDraw(std::string_view seed, double weekStart);
std::array<std::string, 7> LeagueWeekLetters(const LeagueFile& league, double weekStart);
// The week as the league's files name it: the whole day of its Sunday.
long LeagueWeek(double weekStart);

struct LeagueRow {
  std::string name;  // the player's name as the board keeps it (25 at most, no control bytes)
  int32_t points = 0;
  int days = 0;
  bool operator==(const LeagueRow&) const = default;
};

// One board's week: its rows, and the number of the packet that brought them.
struct BoardWeek {
  FidoAddress board;
  uint32_t sequence = 0;
  std::vector<LeagueRow> rows;
};

struct LeaguePacket {
  std::string league;
  long week = 0;
  BoardWeek result;
};
std::string EncodeLeaguePacket(const LeaguePacket& packet);
// The packet, or nothing with the fault in *fault.
std::optional<LeaguePacket> DecodeLeaguePacket(std::string_view content, std::string* fault);

struct LeagueWeekTable {
  long week = 0;
  std::vector<BoardWeek> boards;
  const BoardWeek* board(const FidoAddress& a) const;
};

// The league's standings as the hub keeps and sends them: this week's and
// last week's rows of every board that sent any.
struct LeagueStandings {
  std::string league;
  FidoAddress hub;
  uint32_t sequence = 0;  // the hub's count of the standings it has made
  std::vector<LeagueMember> members;
  LeagueWeekTable current, last;
  // The newest packet of `board` that these standings have merged.
  uint32_t mergedSequence(const FidoAddress& board) const;
};
std::string EncodeLeagueStandings(const LeagueStandings& standings);
std::optional<LeagueStandings> DecodeLeagueStandings(std::string_view content, std::string* fault);

// Makes `week` the standings' current week: the current week becomes last
// week when it is the one before; older weeks are dropped.
void RollLeagueWeek(LeagueStandings& standings, long week);

// Who handed a file over, when the mailer says so (its exec hook).
struct FileSender {
  bool known = false;
  bool passwordProtected = false;
  FidoAddress address;
};

// Merges a packet into the hub's standings; "" when it was taken, or why it
// was refused (nothing changed).  `standings` is of the hub's current week.
std::string MergeLeaguePacket(LeagueStandings& standings, const LeagueFile& hub, const LeaguePacket& packet,
                              const FileSender& sender);

// A player of the standings page: "NAME @ BOARD".
struct LeaguePlace {
  std::string name, board;
  int32_t points = 0;
  int days = 0;
};
// A week's players, best first (points, then fewer days, then name).
std::vector<LeaguePlace> LeaguePlaces(const LeagueStandings& standings, const LeagueWeekTable& week);

// The league's page, each line without its end, with the door's colour
// codes or without.
std::vector<std::string> LeaguePageLines(const LeagueStandings& standings, bool withColorCodes);
// The page as --standings prints it.
std::string FormatLeagueStandings(const LeagueStandings& standings, StandingsFormat format);

}  // namespace vorda
