#include "records/standings.h"

#include <algorithm>

#include "platform/cp437.h"
#include "records/dates.h"

namespace vorda {
namespace {

std::string Blanks(long long n) { return std::string(size_t(std::max(0LL, n)), ' '); }

// Pad(n, t): n minus the length of t blanks.
std::string Pad(int n, const std::string& t) { return Blanks(n - (long long)t.size()); }

std::string Repeat(std::string_view piece, int n) {
  std::string out;
  out.reserve(piece.size() * size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// The pieces one after another, in a string made once at its full length.
template <typename... Pieces>
std::string Join(const Pieces&... pieces) {
  std::string out;
  out.reserve((std::string_view(pieces).size() + ...));
  (out.append(std::string_view(pieces)), ...);
  return out;
}

// One of the frame's rules: left corner, the five column widths joined by
// `join`, `beforeRight` (the frame's colour code again on the rules under the
// headings), right corner.
std::string Rule(const char* left, const char* join, const std::string& beforeRight, const char* right) {
  static constexpr int widths[] = {27, 12, 16, 8, 9};
  const std::string joint = cp437(join), dash = cp437("─");
  std::string out = cp437(left);
  for (size_t i = 0; i < std::size(widths); ++i) {
    if (i) out += joint;
    out += Repeat(dash, widths[i]);
  }
  out += beforeRight;
  out += cp437(right);
  return out;
}

}  // namespace

int DaysPlayed(const std::string& flags) {
  return int(std::count(flags.begin(), flags.begin() + std::min<size_t>(7, flags.size()), '2'));
}

long long AverageScore(int32_t score, int days) {
  if (score == 0) return 0;
  if (days == 0) return score;
  return score / days;  // the fraction dropped
}

std::string SignedNumber(long long value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string PageDate(double serial) {
  std::string text = DateText(serial);
  if (text.size() < 9) text = " " + text;
  if (text.size() < 10) text += " ";
  return text;
}

bool BulletinEnabled(const std::string& path) { return path != "NONE" && path != "none"; }

namespace {

// A player's name as the page shows it.  Names come from the callers (their
// BBS aliases), and the page goes to every caller's screen and into the
// bulletins that the BBS displays, where an "@" starts a display code and a
// control character starts a terminal sequence: neither may pass through a
// name, so each shows as "?" (the width stays the same).
std::string PageName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown)
    if (c == '@' || uint8_t(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

}  // namespace

std::array<std::string, kStandingsLines> StandingsLines(const PlayerRecord& champion,
                                                        const ScoreTable& table, double weekStart,
                                                        bool withColorCodes) {
  auto code = [&](const char* c) { return withColorCodes ? std::string(c) : std::string(); };
  const std::string C0 = code("@X0D"), C1 = code("@X0F"), C2 = code("@X0E"), C3 = code("@X0A"),
                    C4 = code("@X0C"), C5 = code("@X0B"), C6 = code("@X5F"), C7 = code("@X5E");
  const std::string bar = cp437("│");
  const PlayerRecord& high = table.rows[2];

  std::array<std::string, kStandingsLines> lines;
  lines[0] = Join(C0, cp437("┌"), Repeat(cp437("─"), 76), cp437("┐"));
  lines[1] =
      Join(C0, bar, C6, "    Last Week's Champ     -       V O R D A        -       Highest Score    ", C0, bar);
  const std::string championName = PageName(champion.Name), highName = PageName(high.Name);
  lines[2] = Join(C0, bar, C2, " ", championName, Pad(46, championName), highName, Pad(29, highName), C0, bar);
  const std::string champPoints = SignedNumber(champion.Points), highScore = SignedNumber(high.Score);
  lines[3] = Join(C0, bar, C2, " With ", champPoints, "  Points !", Pad(31, champPoints), "With ", highScore,
                  "  Points !", Pad(14, highScore), C0, bar);
  lines[4] = Join(C0, bar, C2, " On Week Of ", PageDate(weekStart - 7), Blanks(25), "Week Of ",
                  PageDate(high.WeekOf), Blanks(11), C0, bar);
  lines[5] = Join(C0, Rule("├", "┬", C0, "┤"));
  lines[6] = Join(C0, bar, C7, "  Player's Name            ", C0, bar, C7, "  Last On!  ", C0, bar, C7,
                  "     Scores     ", C0, bar, C7, "No.Days ", C0, bar, C7, " Average ", C0, bar);
  lines[7] = Join(C0, Rule("├", "┼", C0, "┤"));
  for (int r = 3; r <= 12; ++r) {
    const PlayerRecord& row = table.rows[r];
    const int days = DaysPlayed(row.DayFlags);
    const std::string s = SignedNumber(row.Score), d = SignedNumber(days),
                      a = SignedNumber(AverageScore(row.Score, days));
    lines[5 + r] = Join(C0, bar, " ", C4, PageName(StoredName(row.Name)), " ",  //
                        C0, bar, " ", C5, PageDate(row.LastOn),                 //
                        C0, " ", bar, Pad(15, s), C1, s,                        //
                        C0, " ", bar, Pad(7, d), C2, d,                         //
                        C0, " ", bar, Pad(8, a), C3, a, " ",                    //
                        C0, bar, " ");
  }
  lines[18] = Join(C0, Rule("└", "┴", "", "┘"));
  return lines;
}

}  // namespace vorda
