#include "records/screens.h"

#include <algorithm>
#include <array>
#include <vector>

#include "records/records.h"
#include "terminal/text_helpers.h"
#include "version.h"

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

constexpr bool Lit(int row, int col) {
  if (row < 0 || row >= 7 || col < 0 || col >= kLogoWidth) return false;
  return kLogo[row][col] == '#';
}

// The picture's cells in CP437.
constexpr char kBlock = '\xDB';      // █
constexpr char kUpperHalf = '\xDF';  // ▀
constexpr char kShade = '\xB1';      // ▒
constexpr std::string_view kCornerTop = "\xDA\xC4\xBF";  // ┌─┐
constexpr std::string_view kCornerMid = "\xC3\xC4\xB4";  // ├─┤

// Room for the whole picture: its 1,748 cells with the logo's colour codes
// and the rows' own take 2,090 bytes.
constexpr size_t kPictureRoom = 2304;

// A picture's rows one after another, and where each begins.
struct PictureBytes {
  std::array<char, kPictureRoom> bytes{};
  size_t size = 0;
  std::array<size_t, 24> starts{};
  size_t rows = 0;

  constexpr PictureBytes& put(std::string_view text) {
    for (char c : text) bytes[size++] = c;
    return *this;
  }
  constexpr PictureBytes& put(size_t count, char c) {
    for (size_t i = 0; i < count; ++i) bytes[size++] = c;
    return *this;
  }
  constexpr void endRow() { starts[++rows] = size; }
};

// One row of the logo: the letters in light cyan, with a cyan shadow one
// cell down and to the right of every lit cell.
constexpr void PutLogoRow(PictureBytes& out, int row) {
  out.put("@X0B");
  bool light = true;
  for (int c = -kLogoLeft; c < kRowWidth - kLogoLeft; ++c) {
    if (Lit(row, c)) {
      if (!light) out.put("@X0B");
      light = true;
      out.put(1, kBlock);
    } else if (Lit(row - 1, c - 1)) {
      if (light) out.put("@X03");
      light = false;
      out.put(1, kBlock);
    } else {
      out.put(1, ' ');
    }
  }
}

// The picture is the same for every call: it is made when the door is
// built, not at each start.
constexpr PictureBytes MakePicture(bool maintenance) {
  PictureBytes p;
  auto bar = [&] {
    p.put("@X5D").put(76, kShade);
    p.endRow();
  };
  auto black = [&](size_t width) {
    p.put("@X04").put(width, ' ');
    p.endRow();
  };
  bar();
  bar();
  black(kRowWidth);
  for (int logo = 0; logo < 7; ++logo) {
    PutLogoRow(p, logo);
    p.endRow();
  }
  // Below the letters: the shadow of their last row on a bar of half blocks.
  p.put("@X0B").put(kLogoLeft, ' ').put("@X3B").put(kLogoWidth, kUpperHalf).put("@X0B");
  p.put(kRowWidth - kLogoLeft - kLogoWidth, ' ').put("@X07");
  p.endRow();
  p.put("@X04").put(10, ' ').put("@X0FT H E   F A S T E R   S M A R T   S E T   W O R D   G A M E").put(6, ' ');
  p.endRow();
  // The credit, with the maker's initial drawn over two rows.
  const std::string_view version = maintenance ? "Version 1.00" : "Version " VORDA_SCREEN_VERSION;
  constexpr size_t kBefore = 22 + 12 + 7;  // blanks, the version, "   by  "
  p.put("@X0B").put(kBefore, ' ').put(kCornerTop).put(kRowWidth - kBefore - 3, ' ');
  p.endRow();
  p.put("@X0B").put(22, ' ').put(version).put("   by  ").put(kCornerMid).put("MBERGATE");
  p.put(kRowWidth - kBefore - 3 - 8, ' ');
  p.endRow();
  black(kRowWidth);
  if (maintenance) {
    p.put("@X04").put(19, ' ').put("@X0F MONTHLY MAINTENANCE GENERATOR").put(26, ' ');
    p.endRow();
  } else {
    black(kRowWidth);
  }
  for (int row = 17; row <= 19; ++row) black(52);
  for (int row = 20; row <= 23; ++row) bar();
  return p;
}

constexpr PictureBytes kTitle = MakePicture(false);
constexpr PictureBytes kMaintenanceTitle = MakePicture(true);
static_assert(kTitle.rows == 23 && kMaintenanceTitle.rows == 23);

}  // namespace

TitlePicture::TitlePicture(bool maintenance) {
  const PictureBytes& p = maintenance ? kMaintenanceTitle : kTitle;
  text_ = std::string_view(p.bytes.data(), p.size);
  starts_ = p.starts;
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
  const std::string edge(2, kShade);
  // On the heap, not the stack: the title is drawn at the stack's deepest
  // point of a call, and every stack page a call touches stays its private
  // memory, while the heap gives these 2 KB to what the call makes next.
  std::vector<CodedText> texts(3 * 23);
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
  term_.PrintCodedScreen(instructionsScreen_, [] {
    const auto& rows = InstructionRows();
    std::array<CodedText, 25 + 19> texts;
    for (int r = 1; r <= 25; ++r) texts[size_t(r - 1)] = {Blanks(80), r, 1, PcColor::White, PcColor::Black};
    for (int r = 1; r <= 19; ++r) {
      const InstructionRow& row = rows[size_t(r - 1)];
      texts[size_t(25 + r - 1)] = {row.text, r, 1, row.colour, PcColor::Black};
    }
    return texts;
  });
}

}  // namespace vorda
