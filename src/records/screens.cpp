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
std::string LogoRow(int row, const Glyphs& g) {
  char cells[4 + kRowWidth * 5];
  char* out = cells;
  auto code = [&](const char (&c)[5]) { out = std::copy(c, c + 4, out); };
  code("@X0B");
  bool light = true;
  for (int c = -kLogoLeft; c < kRowWidth - kLogoLeft; ++c) {
    if (Lit(row, c)) {
      if (!light) code("@X0B");
      light = true;
      *out++ = g.block;
    } else if (Lit(row - 1, c - 1)) {
      if (light) code("@X03");
      light = false;
      *out++ = g.block;
    } else {
      *out++ = ' ';
    }
  }
  return std::string(cells, size_t(out - cells));
}

// Below the letters: the shadow of their last row on a bar of half blocks.
std::string UnderlineRow(const Glyphs& g) {
  return "@X0B" + std::string(kLogoLeft, ' ') + "@X3B" + std::string(kLogoWidth, g.upperHalf) + "@X0B" +
         std::string(kRowWidth - kLogoLeft - kLogoWidth, ' ') + "@X07";
}

std::string Fill(std::string text, size_t visible) {
  return text + std::string(kRowWidth - visible, ' ');
}

}  // namespace

std::array<std::string, 24> TitleRows(bool maintenance) {
  std::array<std::string, 24> rows;
  const Glyphs g;
  const std::string bar = "@X5D" + std::string(76, g.shade);
  const std::string black = "@X04" + std::string(kRowWidth, ' ');
  rows[1] = rows[2] = bar;
  rows[3] = black;
  for (int r = 0; r < 7; ++r) rows[4 + r] = LogoRow(r, g);
  rows[11] = UnderlineRow(g);
  rows[12] = "@X04" + std::string(10, ' ') + "@X0FT H E   F A S T E R   S M A R T   S E T   W O R D   G A M E" +
             std::string(6, ' ');
  // The credit, with the maker's initial drawn over two rows.
  const std::string version = maintenance ? "Version 1.00" : "Version 1.02";
  const std::string before = std::string(22, ' ') + version + "   by  ";
  rows[13] = Fill("@X0B" + std::string(before.size(), ' ') + cp437("┌─┐"), before.size() + 3);
  rows[14] = Fill("@X0B" + before + cp437("├─┤") + "MBERGATE", before.size() + 3 + 8);
  rows[15] = black;
  rows[16] = maintenance ? "@X04" + std::string(19, ' ') + "@X0F MONTHLY MAINTENANCE GENERATOR" +
                               std::string(26, ' ')
                         : black;
  for (int r = 17; r <= 19; ++r) rows[r] = "@X04" + std::string(52, ' ');
  for (int r = 20; r <= 23; ++r) rows[r] = bar;
  return rows;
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
  const auto rows = TitleRows(maintenance);
  const std::string edge(2, Glyphs().shade);
  std::array<CodedText, 3 * 23> texts;
  for (int r = 1; r <= 23; ++r) {
    CodedText* row = &texts[size_t(3 * (r - 1))];
    row[0] = {edge, r, 1, PcColor::LightMagenta, PcColor::Magenta};
    row[1] = {rows[size_t(r)], r, 3, PcColor::White, PcColor::Red};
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
