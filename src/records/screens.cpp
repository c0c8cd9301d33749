#include "records/screens.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "records/records.h"

namespace vorda {
namespace {

constexpr int kRowWidth = 75;  // columns 3..77

// The product name in large letters, seven rows; '#' is a lit cell.
constexpr const char* kLogo[7] = {
    "##     ##     #####     #######     ######         ###   ",
    "##     ##    ##   ##    ##    ##    ##   ##       ## ##  ",
    "##     ##   ##     ##   ##    ##    ##    ##     ##   ## ",
    " ##   ##    ##     ##   #######     ##    ##    ##     ##",
    "  ## ##     ##     ##   ##   ##     ##    ##    #########",
    "   ###       ##   ##    ##    ##    ##   ##     ##     ##",
    "    #         #####     ##     ##   ######      ##     ##",
};
constexpr int kLogoWidth = 57;
constexpr int kLogoLeft = (kRowWidth - kLogoWidth) / 2;

bool Lit(int row, int col) {
  if (row < 0 || row >= 7 || col < 0 || col >= kLogoWidth) return false;
  return kLogo[row][col] == '#';
}

// The picture's cells, each converted to its CP437 byte once per picture.
struct Glyphs {
  char block = cp437("█")[0];
  char upperHalf = cp437("▀")[0];
  char shade = cp437("▒")[0];
};

// One row of the logo: the letters in light cyan, with a cyan shadow one
// cell down and to the right of every lit cell.  Made in a buffer of the
// row's largest size (a colour code before every cell), then taken whole.
void AppendLogoRow(std::string& out, int row, const Glyphs& g) {
  char cells[4 + kRowWidth * 5];
  char* p = cells;
  auto code = [&](const char (&c)[5]) { p = std::copy(c, c + 4, p); };
  code("@X0B");
  bool light = true;
  for (int c = -kLogoLeft; c < kRowWidth - kLogoLeft; ++c) {
    if (Lit(row, c)) {
      if (!light) code("@X0B");
      light = true;
      *p++ = g.block;
    } else if (Lit(row - 1, c - 1)) {
      if (light) code("@X03");
      light = false;
      *p++ = g.block;
    } else {
      *p++ = ' ';
    }
  }
  out.append(cells, size_t(p - cells));
}

// Room for the whole picture: its 1,748 cells with the logo's colour codes
// and the rows' own take 2,090 bytes.
constexpr size_t kPictureRoom = 2304;

}  // namespace

TitlePicture::TitlePicture(bool maintenance) {
  const Glyphs g;
  text_.reserve(kPictureRoom);
  size_t r = 0;
  auto endRow = [&] { starts_[++r] = text_.size(); };
  auto blanks = [&](size_t n) -> std::string& { return text_.append(n, ' '); };
  auto bar = [&] {
    text_.append("@X5D").append(76, g.shade);
    endRow();
  };
  auto black = [&](size_t width) {
    text_.append("@X04");
    blanks(width);
    endRow();
  };
  bar();
  bar();
  black(kRowWidth);
  for (int logo = 0; logo < 7; ++logo) {
    AppendLogoRow(text_, logo, g);
    endRow();
  }
  // Below the letters: the shadow of their last row on a bar of half blocks.
  text_.append("@X0B");
  blanks(kLogoLeft).append("@X3B").append(kLogoWidth, g.upperHalf).append("@X0B");
  blanks(kRowWidth - kLogoLeft - kLogoWidth).append("@X07");
  endRow();
  text_.append("@X04");
  blanks(10).append("@X0FT H E   F A S T E R   S M A R T   S E T   W O R D   G A M E");
  blanks(6);
  endRow();
  // The credit, with the maker's initial drawn over two rows.
  const std::string_view version = maintenance ? "Version 1.00" : "Version 1.02";
  constexpr size_t kBefore = 22 + 12 + 7;  // blanks, the version, "   by  "
  text_.append("@X0B");
  blanks(kBefore).append(cp437("┌─┐"));
  blanks(kRowWidth - kBefore - 3);
  endRow();
  text_.append("@X0B");
  blanks(22).append(version).append("   by  ").append(cp437("├─┤")).append("MBERGATE");
  blanks(kRowWidth - kBefore - 3 - 8);
  endRow();
  black(kRowWidth);
  if (maintenance) {
    text_.append("@X04");
    blanks(19).append("@X0F MONTHLY MAINTENANCE GENERATOR");
    blanks(26);
    endRow();
  } else {
    black(kRowWidth);
  }
  for (int row = 17; row <= 19; ++row) black(52);
  for (int row = 20; row <= 23; ++row) bar();
}

const std::array<InstructionRow, 19>& InstructionRows() {
  static const std::array<InstructionRow, 19> rows = {{
      {PcColor::LightRed, "                       VORDA  Instructions  "},
      {PcColor::Red, "OBJECT OF THE GAME:"},
      {PcColor::LightCyan, "    To make as many 4, or 5 letter words in the 5 X 5 grid as possible, "},
      {PcColor::LightCyan, " horizontally or vertically.  "},
      {PcColor::Yellow, "    When the letter appears, either place it in the grid or holding area."},
      {PcColor::Yellow, "You can also discard letters (once discarded they are gone forever from the "},
      {PcColor::Yellow, "game). The letter in the holding space can be used anytime. "},
      {PcColor::LightMagenta, "When a * appears for the letter, the player can use any letter for that turn"},
      {PcColor::LightGreen, "    Bonus points are awarded if you can make 5 letter words on either of the"},
      {PcColor::LightGreen, "two diagonals (left to right only). "},
      {PcColor::White, "   Once the letters are all used, your score will be calculatad as follows: "},
      {PcColor::White, "            100 points for either diagonal 5 letter word  "},
      {PcColor::White, "             50 points for any other 5 letter words       "},
      {PcColor::White, "             25 points for any 4 letter words             "},
      {PcColor::Red, "   Proper nouns, abbreviations, contractions, hyphenated words, and foreign"},
      {PcColor::Red, "words that are not in an English dictionary are NOT allowed."},
      {PcColor::Cyan, "   4 or 5 letter words are considered valid only if not part of other words, "},
      {PcColor::Cyan, " I.E.  The word SHOT would be invalid if the word SHOTS was validated, or"},
      {PcColor::Cyan, " the word RUST wouldn't be accepted if RUSTY was validated.    "},
  }};
  return rows;
}

void Records::DrawFramedPicture(bool maintenance) {
  const TitlePicture picture(maintenance);
  const std::string edge(2, Glyphs().shade);
  std::array<CodedText, 3 * 23> texts;
  for (int r = 1; r <= 23; ++r) {
    CodedText* row = &texts[size_t(3 * (r - 1))];
    row[0] = {edge, r, 1, PcColor::LightMagenta, PcColor::Magenta};
    row[1] = {picture.Row(r), r, 3, PcColor::White, PcColor::Red};
    row[2] = {edge, r, 78, PcColor::LightMagenta, PcColor::Magenta};
  }
  term_.PrintCodedScreen(texts);
}

void Records::DrawTitleScreen() { DrawFramedPicture(false); }

void Records::DrawMaintenanceTitle() { DrawFramedPicture(true); }

void Records::ShowInstructions() {
  term_.ClearScreen();
  const std::string blanks(80, ' ');
  const auto& rows = InstructionRows();
  std::array<CodedText, 25 + 19> texts;
  for (int r = 1; r <= 25; ++r) texts[size_t(r - 1)] = {blanks, r, 1, PcColor::White, PcColor::Black};
  for (int r = 1; r <= 19; ++r) {
    const InstructionRow& row = rows[size_t(r - 1)];
    texts[size_t(25 + r - 1)] = {row.text, r, 1, row.colour, PcColor::Black};
  }
  term_.PrintCodedScreen(texts);
}

}  // namespace vorda
