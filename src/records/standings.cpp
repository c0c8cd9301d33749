#include "records/standings.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/cp437.h"
#include "records/dates.h"

namespace vorda {
namespace {

// The frame's characters, each one byte in CP437, converted once.
struct FrameGlyphs {
  char bar = cp437("│")[0];
  char dash = cp437("─")[0];
  char topLeft = cp437("┌")[0], topRight = cp437("┐")[0];
  char teeLeft = cp437("├")[0], teeRight = cp437("┤")[0];
  char teeDown = cp437("┬")[0], cross = cp437("┼")[0], teeUp = cp437("┴")[0];
  char bottomLeft = cp437("└")[0], bottomRight = cp437("┘")[0];
};

const FrameGlyphs& Glyphs() {
  static const FrameGlyphs glyphs;
  return glyphs;
}

// A number in signed form, in a buffer of its own.
struct SignedText {
  char text[24];
  size_t size = 0;
  std::string_view view() const { return {text, size}; }
  int length() const { return int(size); }
};

SignedText Signed(long long value) {
  SignedText n;
  char* p = n.text;
  if (value >= 0) *p++ = ' ';
  p = std::to_chars(p, n.text + sizeof n.text, value).ptr;
  n.size = size_t(p - n.text);
  return n;
}

// A page date, in a buffer of its own.
struct DateField {
  char text[kDateTextMax + 2];
  size_t size = 0;
  std::string_view view() const { return {text, size}; }
};

// A blank in front when shorter than 9 characters, one behind when still
// shorter than 10.
DateField PageDateField(double serial) {
  DateField d;
  // The date is written one place in, leaving room for the blank in front.
  size_t n = WriteDateText(serial, d.text + 1);
  if (n < 9) {
    d.text[0] = ' ';
    ++n;
  } else {
    std::memmove(d.text, d.text + 1, n);
  }
  if (n < 10) d.text[n++] = ' ';
  d.size = n;
  return d;
}

// The page's bytes one after another into a buffer made large enough for
// the whole page beforehand (see kLineRoom), so that no piece needs a check
// of the room left or a move of the buffer.
class PageWriter {
 public:
  explicit PageWriter(char* at) : at_(at) {}
  char* at() const { return at_; }
  PageWriter& operator<<(std::string_view text) {
    if (text.empty()) return *this;  // an empty code has no data to copy from
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
    return *this;
  }
  PageWriter& operator<<(char c) {
    *at_++ = c;
    return *this;
  }
  // n times c; none when n is not positive.
  PageWriter& Fill(int n, char c) {
    if (n > 0) {
      std::memset(at_, c, size_t(n));
      at_ += n;
    }
    return *this;
  }
  PageWriter& Blanks(int n) { return Fill(n, ' '); }
  // A player's name as the page shows it.  Names come from the callers
  // (their BBS aliases), and the page goes to every caller's screen and into
  // the bulletins that the BBS displays, where an "@" starts a display code
  // and a control character starts a terminal sequence: neither may pass
  // through a name, so each shows as "?" (the width stays the same).
  PageWriter& Name(std::string_view name) {
    for (const char c : name) *at_++ = ShownNameByte(c);
    return *this;
  }
  // One of the frame's rules: left corner, the five column widths joined by
  // `join`, `beforeRight` (the frame's colour code again on the rules under
  // the headings), right corner.
  PageWriter& Rule(char left, char join, std::string_view beforeRight, char right) {
    static constexpr int widths[] = {27, 12, 16, 8, 9};
    *this << left;
    for (size_t i = 0; i < std::size(widths); ++i) {
      if (i) *this << join;
      Fill(widths[i], Glyphs().dash);
    }
    return *this << beforeRight << right;
  }

 private:
  char* at_;
};

}  // namespace

int DaysPlayed(const std::string& flags) {
  return int(std::count(flags.begin(), flags.begin() + std::min<size_t>(7, flags.size()), '2'));
}

long long AverageScore(int32_t score, int days) {
  if (score == 0) return 0;
  if (days == 0) return score;
  return score / days;  // the fraction dropped
}

std::string SignedNumber(long long value) { return std::string(Signed(value).view()); }

std::string PageDate(double serial) { return std::string(PageDateField(serial).view()); }

bool BulletinEnabled(const std::string& path) { return path != "NONE" && path != "none"; }

// Room for any line but the champion's: the longest, a player's row with
// its eleven colour codes, its name (cut to 25), its date (12) and its
// numbers at their widest (an int32 is 11 characters), takes at most 130
// bytes.  The line of the champion's and the highest score's names takes
// the room of the two names besides, whatever their length.  No more than
// that: the page is made anew for each look at the standings, and a buffer
// far larger than the page touches heap pages that stay the call's private
// memory.
constexpr size_t kLineRoom = 160;

StandingsPage::StandingsPage(const PlayerRecord& champion, const RowAt& rowAt, double weekStart,
                             bool withColorCodes) {
  auto code = [&](std::string_view c) { return withColorCodes ? c : std::string_view(); };
  const std::string_view C0 = code("@X0D"), C1 = code("@X0F"), C2 = code("@X0E"), C3 = code("@X0A"),
                         C4 = code("@X0C"), C5 = code("@X0B"), C6 = code("@X5F"), C7 = code("@X5E");
  const FrameGlyphs& g = Glyphs();
  const char bar = g.bar;
  const PlayerRecord high = rowAt(2);

  text_.resize(kLineRoom * kStandingsLines + champion.Name.size() + high.Name.size());
  PageWriter page(text_.data());
  int k = 0;
  auto endLine = [&] {
    page << "\r\n";
    starts_[++k] = size_t(page.at() - text_.data());
  };
  page << C0 << g.topLeft;
  page.Fill(76, g.dash) << g.topRight;
  endLine();
  page << C0 << bar << C6 << "    Last Week's Champ     -       V O R D A        -       Highest Score    " << C0
       << bar;
  endLine();
  page << C0 << bar << C2 << ' ';
  page.Name(champion.Name).Blanks(46 - int(champion.Name.size())).Name(high.Name).Blanks(29 - int(high.Name.size()));
  page << C0 << bar;
  endLine();
  const SignedText champPoints = Signed(champion.Points), highScore = Signed(high.Score);
  page << C0 << bar << C2 << " With " << champPoints.view() << "  Points !";
  page.Blanks(31 - champPoints.length()) << "With " << highScore.view() << "  Points !";
  page.Blanks(14 - highScore.length()) << C0 << bar;
  endLine();
  page << C0 << bar << C2 << " On Week Of " << PageDateField(weekStart - 7).view();
  page.Blanks(25) << "Week Of " << PageDateField(high.WeekOf).view();
  page.Blanks(11) << C0 << bar;
  endLine();
  page << C0;
  page.Rule(g.teeLeft, g.teeDown, C0, g.teeRight);
  endLine();
  page << C0 << bar << C7 << "  Player's Name            " << C0 << bar << C7 << "  Last On!  " << C0 << bar << C7
       << "     Scores     " << C0 << bar << C7 << "No.Days " << C0 << bar << C7 << " Average " << C0 << bar;
  endLine();
  page << C0;
  page.Rule(g.teeLeft, g.cross, C0, g.teeRight);
  endLine();
  for (int r = 3; r <= 12; ++r) {
    const PlayerRecord row = rowAt(r);
    const int days = DaysPlayed(row.DayFlags);
    const SignedText s = Signed(row.Score), d = Signed(days), a = Signed(AverageScore(row.Score, days));
    // The name as the file holds it: cut or filled to its width.
    const std::string_view name = std::string_view(row.Name).substr(0, kNameWidth);
    page << C0 << bar << ' ' << C4;
    page.Name(name).Blanks(kNameWidth - int(name.size())) << ' ';
    page << C0 << bar << ' ' << C5 << PageDateField(row.LastOn).view();
    page << C0 << ' ' << bar;
    page.Blanks(15 - s.length()) << C1 << s.view();
    page << C0 << ' ' << bar;
    page.Blanks(7 - d.length()) << C2 << d.view();
    page << C0 << ' ' << bar;
    page.Blanks(8 - a.length()) << C3 << a.view() << ' ';
    page << C0 << bar << ' ';
    endLine();
  }
  page << C0;
  page.Rule(g.bottomLeft, g.teeUp, "", g.bottomRight);
  endLine();
  text_.resize(starts_[kStandingsLines]);
}

std::array<std::string, kStandingsLines> StandingsLines(const PlayerRecord& champion,
                                                        const ScoreTable& table, double weekStart,
                                                        bool withColorCodes) {
  const StandingsPage page(champion, table, weekStart, withColorCodes);
  std::array<std::string, kStandingsLines> lines;
  for (int k = 0; k < kStandingsLines; ++k) lines[k] = std::string(page.line(k));
  return lines;
}

}  // namespace vorda
