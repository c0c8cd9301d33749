#pragma once
// The standings page: 19 lines built from the ScoreTable, for the ASCII
// bulletin (no colour codes), the colour bulletin and the caller's screen
// (with the codes).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "records/score_file.h"

namespace vorda {

// Where the standings page goes, by the page's target number.
enum class StandingsTarget : uint8_t {
  AsciiBulletin = 1,
  ColorBulletin = 2,
  Screen = 3,
};

inline constexpr int kStandingsLines = 19;

// A number in signed form: one leading blank when not negative (" 350").
std::string SignedNumber(long long value);

// A date of the page: m/d/yyyy, a blank in front when shorter than 9
// characters and one behind when still shorter than 10.
std::string PageDate(double serial);

// The page in CP437, made in one buffer: each line followed by CR LF, as a
// bulletin holds it.  The champion is record 1 as loaded at the start of the
// call; the highest score is row 2 of `table`, the players rows 3..12.
class StandingsPage {
 public:
  // Row r (2..12) of a table, all the page shows of it, taken one at a time.
  using RowAt = std::function<PlayerRecord(int r)>;

  StandingsPage(const PlayerRecord& champion, const ScoreTable& table, double weekStart, bool withColorCodes)
      : StandingsPage(champion, [&table](int r) { return table.rows[size_t(r)]; }, weekStart, withColorCodes) {}
  StandingsPage(const PlayerRecord& champion, const RowAt& rowAt, double weekStart, bool withColorCodes);
  // The whole page, line ends included.
  const std::string& text() const { return text_; }
  // Line k (0..18) without its line end.
  std::string_view line(int k) const {
    return std::string_view(text_).substr(starts_[k], starts_[k + 1] - starts_[k] - 2);
  }

 private:
  std::string text_;
  std::array<size_t, kStandingsLines + 1> starts_{};  // where each line begins, and the end
};

// The page's lines, as separate strings.
std::array<std::string, kStandingsLines> StandingsLines(const PlayerRecord& champion,
                                                        const ScoreTable& table, double weekStart,
                                                        bool withColorCodes);

// A player row's days played: the "2"s among the first seven day flags.
int DaysPlayed(const std::string& flags);
// The page's average: the score over the days (fraction dropped), the score
// itself with no day, 0 for no score.
long long AverageScore(int32_t score, int days);

// A byte of a player's name as every standings page shows it: names come
// from callers and from other boards, and none may start a colour code or
// a terminal sequence, so "@" and the control bytes show as "?".
inline char ShownNameByte(char c) { return c == '@' || uint8_t(c) < 0x20 || c == 0x7F ? '?' : c; }

// A bulletin path of "NONE" or "none" switches that bulletin off.
bool BulletinEnabled(const std::string& path);

}  // namespace vorda
