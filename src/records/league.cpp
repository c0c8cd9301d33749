/*
 * Turns the league's texts into structures and back, and keeps the hub's two-week table of
 * results. A league file is parsed line by line with its errors gathered. A packet or standings
 * text is first unsealed (magic line, line count, checksum) and then read line by line, the first
 * bad line refusing the whole. On the hub the standings are rolled to the current week, then a
 * decoded packet is merged into this week or last week. The page and the JSON output are built
 * from the same sorted list of places. Nothing here touches the disk: callers pass in contents and
 * get texts back.
 */
#include "records/league.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "platform/cp437.h"
#include "platform/files.h"
#include "records/dates.h"
#include "records/score_file.h"
#include "records/standings.h"
#include "records/standings_export.h"
#include "terminal/terminal.h"

namespace vorda {
namespace {

// The magic must be the whole first line. Since it differs by kind, a packet handed to the
// standings decoder is refused before any line is read, and the other way round.
constexpr std::string_view kPacketMagic = "vorda-league-packet 1";
constexpr std::string_view kStandingsMagic = "vorda-league-standings 1";
constexpr size_t kBoardNameMax = 30;
constexpr size_t kLeagueNameMax = 40;

// A carriage return is dropped only at the end, where a line written with CR LF leaves it.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
  return t;
}

// Succeeds only when the number fills the whole text and lies in the range: "12x" stops at the x
// and fails, as do "+5", " 5" and a number too large for T. `out` is written only on success, so a
// field keeps its default after a bad value.
template <typename T>
bool Number(std::string_view text, T lo, T hi, T& out) {
  if (text.empty()) return false;
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The first word of a text and the rest after the blank that ends it.
std::pair<std::string_view, std::string_view> Word(std::string_view t) {
  // Only the first blank splits, so a name may hold blanks if it stands last. "row 120 3 ANN LEE"
  // gives "row" and "120 3 ANN LEE"; two more calls on the rest leave "ANN LEE" whole. Without a
  // blank the rest is empty.
  const size_t blank = t.find(' ');
  if (blank == std::string_view::npos) return {t, {}};
  return {t.substr(0, blank), t.substr(blank + 1)};
}

// The cast matters where char is signed: code page 437 letters from 0x80 up would be negative
// there and count as controls.
bool HasControls(std::string_view t) {
  return std::any_of(t.begin(), t.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; });
}

// Serves both as the checksum of sealed texts and as the start of the letters' seed. A change here
// makes boards refuse each other's files and deal different letters. The product wraps at 64 bits,
// and the cast gives the same hash whether char is signed or not.
uint64_t Fnv1a(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    h ^= uint8_t(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// Sixteen digits and the closing zero fill the 17 bytes. The width and the lower case are fixed
// because Unseal compares the checksum as text.
std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)v);
  return text;
}

// The body's lines with the sealing line after them.
std::string Seal(std::string body) {
  // The body must end with a newline, or "end" would run on from its last line. The count takes in
  // the magic line but not the sealing line: a packet with two rows has 5 + 2 lines and ends in
  // "end 7 ...".
  const size_t lines = size_t(std::count(body.begin(), body.end(), '\n'));
  return body + "end " + std::to_string(lines) + " " + Hex(Fnv1a(body)) + "\n";
}

// The body's lines of a sealed text, or nothing with the fault.
std::optional<std::vector<std::string_view>> Unseal(std::string_view content, std::string_view magic,
                                                    std::string* fault) {
  auto refuse = [&](std::string why) -> std::optional<std::vector<std::string_view>> {
    if (fault) *fault = std::move(why);
    return std::nullopt;
  };
  // The length is tested before the byte after the magic is looked at. That byte must be a bare
  // newline, so a text whose line ends became CR LF is refused here.
  if (content.substr(0, magic.size()) != magic || content.size() <= magic.size() || content[magic.size()] != '\n')
    return refuse("it is not a league file of this kind (its first line is not \"" + std::string(magic) + "\")");
  if (content.empty() || content.back() != '\n') return refuse("it is cut short: its last line has no end");
  // The search starts before the final newline and so finds the end of the line before the last.
  // In a text of one line nothing is found, npos + 1 wraps to 0, the body is empty and the magic
  // itself fails the "end" test below.
  const size_t lastStart = content.rfind('\n', content.size() - 2) + 1;
  const std::string_view body = content.substr(0, lastStart);
  const std::string_view last = content.substr(lastStart, content.size() - lastStart - 1);
  const auto [key, rest] = Word(last);
  if (key != "end") return refuse("it is cut short: it has no \"end\" line");
  const auto [count, sum] = Word(rest);
  const size_t lines = size_t(std::count(body.begin(), body.end(), '\n'));
  // Compared as text, so "07" does not pass for 7. The count is tested before the checksum so that
  // lost lines are reported as a shortened file and not merely as damage.
  if (count != std::to_string(lines)) return refuse("it is cut short: its end line counts " + std::string(count) +
                                                     " lines, the file has " + std::to_string(lines));
  if (sum != Hex(Fnv1a(body))) return refuse("it is damaged: its checksum does not match its lines");
  // The views point into `content`, which must outlive them. The magic is still the first of them,
  // which is why the decoders start at index 1.
  std::vector<std::string_view> out = splitLineViews(body);
  return out;
}

// The name goes last because it may hold blanks; ParseRow takes everything after the second number
// as the name.
std::string RowLine(const LeagueRow& row) {
  return "row " + std::to_string(row.points) + " " + std::to_string(row.days) + " " + row.name + "\n";
}

bool ParseRow(std::string_view rest, LeagueRow& row) {
  const auto [points, r1] = Word(rest);
  const auto [days, name] = Word(r1);
  // Negative points and more than 7 days are refused. The name is stored last, once the tests have
  // passed, but points and days may already be set when a row fails, so a caller must drop a
  // failed row.
  return Number<int32_t>(points, 0, INT32_MAX, row.points) && Number(days, 0, 7, row.days) && !name.empty() &&
         name.size() <= size_t(kNameWidth) && !HasControls(name) && (row.name = std::string(name), true);
}

// Cuts by bytes first, then maps each byte through ShownNameByte, since these texts may come from
// another board.
std::string ShownText(std::string_view t, size_t max) {
  std::string out;
  for (char c : t.substr(0, max)) out += ShownNameByte(c);
  return out;
}

// Cuts as well as pads: a text longer than `width` loses its end, which keeps the frame's right
// edge in line. Width is counted in bytes, one to a screen cell in code page 437.
std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Unlike Padded this never cuts, since a number with digits missing would be a wrong number; one
// too long widens its column instead.
std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Repeat(std::string_view glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

}  // namespace

// ---- Addresses and the league file -----------------------------------------

std::string FidoAddress::text() const {
  return std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
}

std::optional<FidoAddress> ParseFidoAddress(std::string_view t) {
  // The mailer writes an address with its domain ("@fidonet") and perhaps
  // a point of 0; a point other than 0 is no board.
  if (const size_t at = t.find('@'); at != std::string_view::npos) t = t.substr(0, at);
  if (const size_t dot = t.find('.'); dot != std::string_view::npos) {
    if (t.substr(dot) != ".0") return std::nullopt;
    t = t.substr(0, dot);
  }
  const size_t colon = t.find(':'), slash = t.find('/');
  FidoAddress a;
  // With the slash known to follow the colon, the length of the net part below cannot wrap below
  // zero. "1:/5" passes here, but its empty net is refused by Number.
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return std::nullopt;
  if (!Number(t.substr(0, colon), 1, 32767, a.zone) || !Number(t.substr(colon + 1, slash - colon - 1), 0, 32767, a.net) ||
      !Number(t.substr(slash + 1), 0, 32767, a.node))
    return std::nullopt;
  return a;
}

// The pointer leads into `members` and is good only until that list changes; null when the address
// is not listed.
const LeagueMember* LeagueFile::member(const FidoAddress& a) const {
  for (const LeagueMember& m : members)
    if (m.address == a) return &m;
  return nullptr;
}

// Reads on after an error so that the sysop sees the faults together, but hands out a league only
// when there were none. A key given twice takes its last good value; "member" lines add up.
ParsedLeagueFile ParseLeagueFile(std::string_view content) {
  ParsedLeagueFile parsed;
  LeagueFile league;
  // Addresses and counts have defaults that look like real values, so flags record whether they
  // were given. The required texts need none: an empty value is refused, so an empty field means
  // it was not set.
  bool haveAddress = false, haveHub = false, haveGames = false, haveWildcards = false;
  int n = 0;
  for (std::string_view raw : splitLineViews(content)) {
    // Blank and comment lines are counted too, so the number in an error is the line's number in
    // the file.
    ++n;
    const std::string_view line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    auto error = [&](const std::string& what) { parsed.errors.push_back("line " + std::to_string(n) + ": " + what); };
    // The first "=" splits, so a value may contain others. A "#" or ";" starts a comment only at
    // the head of a line and is kept inside a value.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      error("\"key = value\" expected");
      continue;
    }
    const std::string key(Trim(line.substr(0, eq)));
    const std::string_view value = Trim(line.substr(eq + 1));
    // Blanks and tabs around the value are gone by now, but a tab within it counts as a control
    // character.
    if (HasControls(value)) {
      error(key + ": a control character in the value");
      continue;
    }
    auto address = [&](FidoAddress& to) {
      if (auto a = ParseFidoAddress(value)) {
        to = *a;
        return true;
      }
      error(key + ": \"" + std::string(value) + "\" is no address of the form zone:net/node");
      return false;
    };
    auto number = [&](int lo, int hi, int& to) {
      if (Number(value, lo, hi, to)) return true;
      error(key + ": a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + " expected");
      return false;
    };
    auto text = [&](std::string& to, size_t max) {
      if (value.empty() || value.size() > max) {
        error(key + ": a text of 1 to " + std::to_string(max) + " characters expected");
        return;
      }
      to = std::string(value);
    };
    // In the lines with a `have` flag the call must stand before the "||": the other way round a
    // second line for the key would be skipped, and its faults with it. A bad second value leaves
    // the flag set but still adds an error.
    if (key == "league") text(league.name, kLeagueNameMax);
    else if (key == "board") text(league.boardName, kBoardNameMax);
    else if (key == "seed") text(league.seed, 200);
    else if (key == "outbound") text(league.outbound, 4096);
    else if (key == "inbound") text(league.inbound, 4096);
    else if (key == "ascii-bulletin") text(league.asciiBulletinPath, 4096);
    else if (key == "color-bulletin") text(league.colorBulletinPath, 4096);
    else if (key == "address") haveAddress = address(league.address) || haveAddress;
    else if (key == "hub") haveHub = address(league.hub) || haveHub;
    else if (key == "games") haveGames = number(1, kMaxGames, league.GamesPerDay) || haveGames;
    else if (key == "wildcards") haveWildcards = number(1, 7, league.WildcardCount) || haveWildcards;
    else if (key == "batch-minutes") number(0, 1440, league.batchMinutes);
    else if (key == "resend-minutes") number(1, 10080, league.resendMinutes);
    else if (key == "sender-check") {
      if (value == "yes" || value == "no") league.senderCheck = value == "yes";
      else error("sender-check: yes or no expected");
    } else if (key == "member") {
      // The name is trimmed again because several blanks may follow the address. Only addresses
      // must differ; two boards may bear the same name.
      const auto [addr, name] = Word(value);
      const auto a = ParseFidoAddress(addr);
      if (!a) error("member: \"" + std::string(addr) + "\" is no address of the form zone:net/node");
      else if (Trim(name).empty() || Trim(name).size() > kBoardNameMax)
        error("member: the board's name (1 to " + std::to_string(kBoardNameMax) + " characters) after its address expected");
      else if (league.member(*a)) error("member: " + a->text() + " is listed twice");
      else league.members.push_back({*a, std::string(Trim(name))});
    } else {
      error("unknown key \"" + key + "\"");
    }
  }
  // A key whose value was refused is reported here as well: "games = x" alone gives both its
  // line's error and "games" is missing.
  auto missing = [&](bool have, const char* key) {
    if (!have) parsed.errors.push_back(std::string("\"") + key + "\" is missing");
  };
  missing(!league.name.empty(), "league");
  missing(haveAddress, "address");
  missing(!league.boardName.empty(), "board");
  missing(haveHub, "hub");
  missing(!league.seed.empty(), "seed");
  missing(haveGames, "games");
  missing(haveWildcards, "wildcards");
  missing(!league.outbound.empty(), "outbound");
  missing(!league.inbound.empty(), "inbound");
  // Both flags are needed: with neither address given, both are still 0:0/0 and isHub() would be
  // true.
  if (haveAddress && haveHub && league.isHub() && league.members.empty())
    parsed.errors.push_back("this board is the hub, and no \"member\" line lists the league's boards");
  if (parsed.errors.empty()) parsed.league = std::move(league);
  return parsed;
}

// ---- The league's letters --------------------------------------------------

long LeagueWeek(double weekStart) { return long(std::floor(weekStart)); }

UniformDraw LeagueDraw(std::string_view seed, double weekStart) {
  // The standard fixes both the seed sequence and the engine, so every
  // board's draws are the same numbers.
  const uint64_t h = Fnv1a(seed);
  // seed_seq takes 32-bit words, so the hash and the week are each split in two. Widening the week
  // to 64 bits first gives the same words where long has only 32 bits.
  const auto week = uint64_t(int64_t(LeagueWeek(weekStart)));
  std::seed_seq sequence{uint32_t(h), uint32_t(h >> 32), uint32_t(week), uint32_t(week >> 32)};
  // The engine is shared, so copies of the returned function continue one series instead of
  // repeating it.
  auto engine = std::make_shared<std::mt19937_64>(sequence);
  // The top 53 of 64 bits, times 2^-53, give an exact double from 0 up to but not including 1. The
  // library's uniform_real_distribution is avoided because its results may differ between
  // implementations.
  return [engine] { return double((*engine)() >> 11) * 0x1.0p-53; };
}

std::array<std::string, 7> LeagueWeekLetters(const LeagueFile& league, double weekStart) {
  // A new engine is seeded at each call, so the same league file and week give the same letters
  // however often they are asked for.
  return DrawWeekLetters(league.WildcardCount, LeagueDraw(league.seed, weekStart));
}

// ---- Packets ----------------------------------------------------------------

std::string EncodeLeaguePacket(const LeaguePacket& p) {
  // The magic and these four header lines come before the rows; the decoder takes the keys in any
  // order but needs all four.
  std::string body = std::string(kPacketMagic) + "\n";
  body += "league " + p.league + "\n";
  body += "board " + p.result.board.text() + "\n";
  body += "week " + std::to_string(p.week) + "\n";
  body += "sequence " + std::to_string(p.result.sequence) + "\n";
  for (const LeagueRow& row : p.result.rows) body += RowLine(row);
  return Seal(std::move(body));
}

std::optional<LeaguePacket> DecodeLeaguePacket(std::string_view content, std::string* fault) {
  const auto lines = Unseal(content, kPacketMagic, fault);
  if (!lines) return std::nullopt;
  LeaguePacket p;
  bool board = false, week = false, sequence = false;
  // Index 0 is the magic line, checked by Unseal; i + 1 in the fault is therefore the line's
  // number in the file.
  for (size_t i = 1; i < lines->size(); ++i) {
    const auto [key, rest] = Word((*lines)[i]);
    bool ok = true;
    // `ok` and the flag are set together, so a malformed second "board", "week" or "sequence" line
    // refuses the packet even after a good first one. A sequence starts at 1, which leaves 0 to
    // mean that nothing was merged. A row is appended before it is tested, so the size counts it
    // too and the first row beyond ScoreTable::kRows is refused.
    if (key == "league") p.league = std::string(rest);
    else if (key == "board") ok = board = ParseFidoAddress(rest).has_value() && (p.result.board = *ParseFidoAddress(rest), true);
    else if (key == "week") ok = week = Number(rest, 0L, 3000000L, p.week);
    else if (key == "sequence") ok = sequence = Number<uint32_t>(rest, 1, UINT32_MAX, p.result.sequence);
    else if (key == "row") ok = ParseRow(rest, p.result.rows.emplace_back()) && p.result.rows.size() <= size_t(ScoreTable::kRows);
    else ok = false;
    if (!ok) {
      if (fault) *fault = "it is not well formed: line " + std::to_string(i + 1) + " cannot be read";
      return std::nullopt;
    }
  }
  // Rows are not asked for: a packet without them is well formed and stands for a week in which
  // nobody has a result.
  if (p.league.empty() || !board || !week || !sequence) {
    if (fault) *fault = "it is not well formed: it lacks its league, board, week or sequence";
    return std::nullopt;
  }
  return p;
}

// ---- Standings ----------------------------------------------------------------

const BoardWeek* LeagueWeekTable::board(const FidoAddress& a) const {
  for (const BoardWeek& b : boards)
    if (b.board == a) return &b;
  return nullptr;
}

// Both weeks are searched because a board may have packets merged in each: with 14 in the current
// week and 12 in the last, the answer is 14. It is 0 when the board is in neither.
uint32_t LeagueStandings::mergedSequence(const FidoAddress& board) const {
  uint32_t s = 0;
  for (const LeagueWeekTable* w : {&current, &last})
    if (const BoardWeek* b = w->board(board)) s = std::max(s, b->sequence);
  return s;
}

std::string EncodeLeagueStandings(const LeagueStandings& s) {
  std::string body = std::string(kStandingsMagic) + "\n";
  body += "league " + s.league + "\n";
  body += "hub " + s.hub.text() + "\n";
  body += "sequence " + std::to_string(s.sequence) + "\n";
  for (const LeagueMember& m : s.members) body += "member " + m.address.text() + " " + m.name + "\n";
  // A "board" line belongs to the week line above it and a "row" line to the board line above it,
  // so this nesting must be kept. The pairs hold pointers, which spares copying the tables.
  for (const auto& [key, week] : {std::pair{"week", &s.current}, std::pair{"lastweek", &s.last}}) {
    body += std::string(key) + " " + std::to_string(week->week) + "\n";
    for (const BoardWeek& b : week->boards) {
      body += "board " + b.board.text() + " " + std::to_string(b.sequence) + "\n";
      for (const LeagueRow& row : b.rows) body += RowLine(row);
    }
  }
  return Seal(std::move(body));
}

std::optional<LeagueStandings> DecodeLeagueStandings(std::string_view content, std::string* fault) {
  const auto lines = Unseal(content, kStandingsMagic, fault);
  if (!lines) return std::nullopt;
  LeagueStandings s;
  // The week that following "board" and "row" lines go into. Null until a week line is read, so
  // such a line coming earlier is refused.
  LeagueWeekTable* week = nullptr;
  bool hub = false, sawLast = false;
  for (size_t i = 1; i < lines->size(); ++i) {
    const auto [key, rest] = Word((*lines)[i]);
    bool ok = true;
    if (key == "league") s.league = std::string(rest);
    else if (key == "hub") ok = hub = ParseFidoAddress(rest).has_value() && (s.hub = *ParseFidoAddress(rest), true);
    else if (key == "sequence") ok = Number<uint32_t>(rest, 0, UINT32_MAX, s.sequence);
    else if (key == "member") {
      const auto [addr, name] = Word(rest);
      const auto a = ParseFidoAddress(addr);
      ok = a && !name.empty() && name.size() <= kBoardNameMax;
      if (ok) s.members.push_back({*a, std::string(name)});
    } else if (key == "week" || key == "lastweek") {
      week = key == "week" ? &s.current : &s.last;
      sawLast = sawLast || key == "lastweek";
      ok = Number(rest, 0L, 3000000L, week->week);
    } else if (key == "board") {
      const auto [addr, seq] = Word(rest);
      const auto a = ParseFidoAddress(addr);
      // A board may stand once in each week. A second entry would be hidden, since lookups stop at
      // the first match, yet its rows would still appear on the page.
      ok = week && a && !week->board(*a);
      if (ok) {
        BoardWeek& b = week->boards.emplace_back();
        b.board = *a;
        ok = Number<uint32_t>(seq, 0, UINT32_MAX, b.sequence);
      }
    } else if (key == "row") {
      // The row goes to the board read last in this week; directly after a week line there is
      // none, and the row is refused.
      ok = week && !week->boards.empty() && ParseRow(rest, week->boards.back().rows.emplace_back());
    } else {
      ok = false;
    }
    if (!ok) {
      if (fault) *fault = "it is not well formed: line " + std::to_string(i + 1) + " cannot be read";
      return std::nullopt;
    }
  }
  if (s.league.empty() || !hub || !sawLast) {
    if (fault) *fault = "it is not well formed: it lacks its league, hub or weeks";
    return std::nullopt;
  }
  return s;
}

// Weeks are day numbers of Sundays, so neighbours differ by 7. From current 1000 and last 993,
// rolling to 1007 makes 1000 the last week and leaves 1007 empty. Rolling to 1021 instead finds no
// week 1014, so last week becomes an empty 1014. Calling again with the same week changes nothing.
void RollLeagueWeek(LeagueStandings& s, long week) {
  if (s.current.week == week) return;
  if (s.current.week == week - 7) {
    s.last = std::move(s.current);
  } else if (s.last.week != week - 7) {
    s.last = LeagueWeekTable{week - 7, {}};
  }
  s.current = LeagueWeekTable{week, {}};
}

// The tests only read, and the table is touched after the last of them, so a refusal leaves the
// standings as they were. RollLeagueWeek must have run first, as only the two weeks held are
// accepted.
std::string MergeLeaguePacket(LeagueStandings& s, const LeagueFile& hub, const LeaguePacket& p,
                              const FileSender& sender) {
  const std::string board = p.result.board.text();
  if (p.league != hub.name) return "it is of the league \"" + ShownText(p.league, 60) + "\", not of this one";
  if (!hub.member(p.result.board)) return "its board " + board + " is not in the league";
  if (hub.senderCheck && !sender.known)
    return "the mailer did not say who sent it (take packets through the mailer's exec hook, or set sender-check = no)";
  // Whenever the sender is known, the password and the address are tested, even with sender-check
  // = no; that setting only lets through a packet whose sender the mailer did not name.
  if (sender.known && !sender.passwordProtected) return "it came in a session without a password";
  if (sender.known && sender.address != p.result.board)
    return "it names the board " + board + " but was sent by " + sender.address.text();
  LeagueWeekTable* week = p.week == s.current.week ? &s.current : p.week == s.last.week ? &s.last : nullptr;
  if (!week)
    return "it is of the week of " + DateText(double(p.week)) + ", neither this week nor last week (" +
           (p.week < s.last.week ? "late" : "a week not begun here") + ")";
  auto it = std::find_if(week->boards.begin(), week->boards.end(),
                         [&](const BoardWeek& b) { return b.board == p.result.board; });
  // Sequences are compared within the packet's own week. If this week holds packet 14 and last
  // week 11, a late packet 12 for last week is still taken.
  if (it != week->boards.end() && p.result.sequence <= it->sequence)
    return p.result.sequence == it->sequence
               ? "it is a duplicate: packet " + std::to_string(p.result.sequence) + " of " + board + " is merged already"
               : "it is out of order: packet " + std::to_string(p.result.sequence) + " of " + board +
                     " is older than the merged packet " + std::to_string(it->sequence);
  // The board's week is replaced, not added to: a packet's rows stand in place of those merged
  // before, so nothing is counted twice. insert() returns the new element's position, because
  // growing the vector makes the old iterator invalid.
  if (it == week->boards.end()) it = week->boards.insert(week->boards.end(), BoardWeek{});
  *it = p.result;
  return {};
}

// ---- The league's page ---------------------------------------------------------

std::vector<LeaguePlace> LeaguePlaces(const LeagueStandings& s, const LeagueWeekTable& week) {
  std::vector<LeaguePlace> places;
  for (const BoardWeek& b : week.boards) {
    // The address stands in for the name when the board is not among the members, so its players
    // still appear.
    std::string board = b.board.text();
    for (const LeagueMember& m : s.members)
      if (m.address == b.board) board = m.name;
    for (const LeagueRow& row : b.rows) places.push_back({row.name, board, row.points, row.days});
  }
  // 500 points in 3 days come before 500 points in 5. When points, days and name are all equal,
  // the stable sort keeps the order of the boards in the table.
  std::stable_sort(places.begin(), places.end(), [](const LeaguePlace& a, const LeaguePlace& b) {
    if (a.points != b.points) return a.points > b.points;
    if (a.days != b.days) return a.days < b.days;
    return a.name < b.name;
  });
  return places;
}

std::vector<std::string> LeaguePageLines(const LeagueStandings& s, bool colour) {
  // Without colour the codes are empty strings, so both forms of the page share one layout.
  const std::string C0 = colour ? "@X0D" : "", C1 = colour ? "@X0F" : "", C2 = colour ? "@X0E" : "",
                    C4 = colour ? "@X0C" : "", C6 = colour ? "@X5F" : "", C7 = colour ? "@X5E" : "";
  const std::string bar = cp437("│"), dash = cp437("─");
  auto rule = [&](std::string_view left, std::string_view mid, std::string_view right) {
    const std::string m(mid);
    // The columns of 5, 50, 10 and 8 cells and three dividers make 76, the width between the
    // borders. `row` and the heading must keep to the same widths.
    return C0 + std::string(left) + Repeat(dash, 5) + m + Repeat(dash, 50) + m + Repeat(dash, 10) + m + Repeat(dash, 8) +
           std::string(right);
  };
  auto framed = [&](const std::string& code, const std::string& text) {
    // The text is padded before the code is put in front, because a colour code takes bytes but no
    // cells. A text passed here must hold no codes itself.
    return C0 + bar + code + Padded(text, 76) + C0 + bar;
  };
  auto place = [](const LeaguePlace& p) {
    // Names may be padded with blanks, which would otherwise stand between the name and the "@".
    std::string name(p.name);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return ShownText(name, kNameWidth) + " @ " + ShownText(p.board, kBoardNameMax);
  };
  std::vector<std::string> lines;
  lines.push_back(C0 + cp437("┌") + Repeat(dash, 76) + cp437("┐"));
  // The title is padded or cut to 56 cells, so a long league name cannot push the date out of its
  // place.
  lines.push_back(framed(C6, Padded("    VORDA League  -  " + ShownText(s.league, kLeagueNameMax), 56) + "Week Of " +
                                 PageDate(double(s.current.week))));
  const std::vector<LeaguePlace> lastWeek = LeaguePlaces(s, s.last);
  if (lastWeek.empty()) {
    lines.push_back(framed(C2, " Last Week's Champ:  No One Yet"));
    lines.push_back(framed(C2, ""));
  } else {
    lines.push_back(framed(C2, " Last Week's Champ:  " + place(lastWeek.front())));
    lines.push_back(framed(C2, " With " + SignedNumber(lastWeek.front().points) + "  Points !  On Week Of " +
                                   PageDate(double(s.last.week))));
  }
  lines.push_back(rule(cp437("├"), cp437("┬"), cp437("┤")));
  lines.push_back(C0 + bar + C7 + "Place" + C0 + bar + C7 + Padded("  Player @ Board", 50) + C0 + bar + C7 +
                  "  Points  " + C0 + bar + C7 + "No.Days " + C0 + bar);
  lines.push_back(rule(cp437("├"), cp437("┼"), cp437("┤")));
  const std::vector<LeaguePlace> places = LeaguePlaces(s, s.current);
  // Each column's cells add up to the widths of `rule`: 4 + 1, 1 + 49, 9 + 1 and 7 + 1. A name of
  // 25 with a board of 30 makes 58 characters with the " @ ", so the board's name loses its last
  // 9.
  auto row = [&](const std::string& rank, const std::string& who, const std::string& points, const std::string& days) {
    return C0 + bar + C2 + RightAligned(rank, 4) + " " + C0 + bar + " " + C4 + Padded(who, 49) + C0 + bar + C1 +
           RightAligned(points, 9) + " " + C0 + bar + C2 + RightAligned(days, 7) + " " + C0 + bar;
  };
  if (places.empty()) lines.push_back(row("", "No One Yet", " 0", " 0"));
  for (size_t i = 0; i < places.size(); ++i)
    lines.push_back(row(std::to_string(i + 1), place(places[i]), SignedNumber(places[i].points),
                        SignedNumber(places[i].days)));
  lines.push_back(rule(cp437("└"), cp437("┴"), cp437("┘")));
  return lines;
}

namespace {

// Points and days are written as plain digits, not through SignedNumber, so that they are valid
// JSON numbers.
std::string JsonPlace(const LeaguePlace& p, size_t rank) {
  std::string name(p.name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return "{\"place\": " + std::to_string(rank) + ", \"name\": " + JsonText(name) + ", \"board\": " +
         JsonText(p.board) + ", \"points\": " + std::to_string(p.points) + ", \"days\": " + std::to_string(p.days) +
         "}";
}

}  // namespace

std::string FormatLeagueStandings(const LeagueStandings& s, StandingsFormat format) {
  if (format == StandingsFormat::Json) {
    const auto last = LeaguePlaces(s, s.last);
    const auto places = LeaguePlaces(s, s.current);
    // The champion is the first place of last week, or null when that week has no rows.
    std::string out = "{\n  \"league\": " + JsonText(s.league) + ",\n  \"week_of\": " + JsonDate(s.current.week) +
                      ",\n  \"champion\": " + (last.empty() ? std::string("null") : JsonPlace(last.front(), 1)) +
                      ",\n  \"players\": [\n";
    // JSON allows no comma after the last element, so the last player goes without one.
    for (size_t i = 0; i < places.size(); ++i)
      out += "    " + JsonPlace(places[i], i + 1) + (i + 1 < places.size() ? "," : "") + "\n";
    return out + "  ]\n}\n";
  }
  // Ascii leaves out the colour codes only; its frame is still drawn with code page 437
  // characters.
  const bool colour = format != StandingsFormat::Ascii;
  std::string out;
  int attribute = 7;
  if (colour) out = "\x1b[0m";
  for (const std::string& line : LeaguePageLines(s, colour))
    out += (colour ? AnsiFromColorCodes(line, attribute) : line) + "\r\n";
  if (colour) out += "\x1b[0m";
  // Conversion to UTF-8 comes last because the page's widths are counted in bytes, and a frame
  // character takes three bytes in UTF-8.
  return format == StandingsFormat::Utf8 ? cp437ToUtf8(out, false) : out;
}

}  // namespace vorda
