#include "game/board.h"

#include "game/game.h"
#include "platform/cp437.h"
#include "terminal/text_helpers.h"

namespace vorda {

namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The text cut or filled with blanks to `width` characters; a longer text
// is kept whole when `cut` is false.
std::string Fit(std::string text, size_t width, bool cut) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  if (cut && text.size() > width) text.resize(width);
  return text;
}

}  // namespace

Board::Board(Terminal& terminal, const GameState& state, const GameSettings& settings)
    : term_(terminal), state_(state), settings_(settings) {}

void Board::DrawBoard() {
  term_.ClearScreen();
  BlankScreen();

  const std::array<std::string, 3> box = {cp437(" ┌────┐"), cp437(" │    │"), cp437(" └────┘")};
  for (int top : {9, 4}) {
    for (int i = 0; i < 3; ++i) {
      term_.PrintCoded(box[i], top + i, 8, PcColor::Magenta, PcColor::Black);
      term_.PrintCoded(box[i], top + i, 62, PcColor::Magenta, PcColor::Black);
    }
  }

  term_.PrintCoded("  NEW  ", 7, 8, PcColor::White, PcColor::Black);
  term_.PrintCoded(" SAVED ", 12, 8, PcColor::White, PcColor::Black);
  term_.PrintCoded("DISCARD", 7, 63, PcColor::White, PcColor::Black);
  term_.PrintCoded("DISCARD", 12, 63, PcColor::White, PcColor::Black);
  for (auto [row, col] : {std::pair{8, 8}, {8, 62}, {13, 8}, {13, 62}}) {
    term_.PrintCoded(" LETTER ", row, col, PcColor::White, PcColor::Black);
  }

  term_.PrintCoded(cp437(" ┌" + Repeat("────┬", 4) + "────┐"), 4, 25, PcColor::LightMagenta, PcColor::Black);
  for (int row = 5; row <= 13; ++row) {
    std::string line = row % 2 == 1 ? " │" + Repeat("    │", 5)
                                    : " ├" + Repeat("────┼", 4) + "────┤";
    term_.PrintCoded(cp437(line), row, 25, PcColor::LightMagenta, PcColor::Black);
  }
  term_.PrintCoded(cp437(" └" + Repeat("────┴", 4) + "────┘ "), 14, 25,
                   PcColor::LightMagenta, PcColor::Black);

  term_.PrintCoded("V O R D A  The Faster Smart Set Word Game ", 1, 15, PcColor::White, PcColor::Black);
  term_.PrintCoded("       A    B    C    D    E    ", 3, 22, PcColor::LightGray, PcColor::Black);
  term_.PrintCoded("       A    B    C    D    E     ", 15, 22, PcColor::LightGray, PcColor::Black);
  for (int row = 1; row <= 5; ++row) {
    std::string number = " " + std::to_string(row) + " ";
    term_.PrintCoded(number, CellScreenRow[row], 22, PcColor::LightGray, PcColor::Black);
    term_.PrintCoded(number, CellScreenRow[row], 53, PcColor::LightGray, PcColor::Black);
  }
  DrawPlayerBox();
}

void Board::BlankScreen() {
  const std::string blanks(80, ' ');
  for (int row = 1; row <= 25; ++row) term_.PrintCoded(blanks, row, 1, PcColor::White, PcColor::Black);
}

void Board::DrawPlayerBox() {
  const std::string area(42, ' ');
  term_.PrintCoded(cp437("┌" + Repeat("─", 25) + "┬" + Repeat("─", 7) + "┬" + Repeat("─", 42) + "┐"),
                   19, 1, PcColor::LightBlue, PcColor::Black);
  term_.PrintCoded(cp437("│@X0B       Player Name       @X09│ @X0BScore @X09│" + area + "│"), 20, 1,
                   PcColor::LightBlue, PcColor::Black);
  term_.PrintCoded(cp437("├" + Repeat("─", 25) + "┼" + Repeat("─", 7) + "┤" + area + "│"), 21, 1,
                   PcColor::LightBlue, PcColor::Black);
  // The name goes out as it is: an "@" in it is a character, not the start
  // of a colour code.  A name longer than the field is cut; a total too
  // long for its field is shown whole.
  term_.PrintCoded(cp437("│@X0F"), 22, 1, PcColor::LightBlue, PcColor::Black);
  term_.SendText(Fit(settings_.userName, 25, true));
  term_.PrintCoded(cp437("@X09│@X0F" + Fit(SignedText(state_.PlayerTotal), 7, false) + "@X09│" + area + "│"),
                   22, 27, PcColor::White, PcColor::Black);
  term_.PrintCoded(cp437("└" + Repeat("─", 25) + "┴" + Repeat("─", 7) + "┴" + Repeat("─", 42) + "┘"),
                   23, 1, PcColor::LightBlue, PcColor::Black);
}

void Board::ShowTurnStatus() {
  term_.PrintCoded("Playing Day = " + settings_.weekStartText + " ", 2, 26,
                   PcColor::LightCyan, PcColor::Black);
  term_.PrintCoded("Working on letter number :" + SignedText(state_.LetterNumber), 20, 40,
                   PcColor::LightMagenta, PcColor::Black);
  term_.PrintCoded(std::string(26, ' '), 21, 40, PcColor::LightGray, PcColor::Black);
  lastStatusText_ = "Playing game #" + SignedText(state_.GameNumber) + " of " +
                    SignedText(settings_.GamesPerDay) + " games.";
  term_.PrintCoded(lastStatusText_, 22, 40, PcColor::LightMagenta, PcColor::Black);
}

void Board::ClearPromptLine() {
  const CodedText t = PromptLineClear();
  term_.PrintCoded(t.text, t.row, t.col, t.fg, t.bg);
}

void Board::Beep(int count) {
  for (int i = 0; i < count; ++i) {
    if (settings_.localSound == "YES") term_.LocalBell();
    term_.RingBell();
  }
}

void Board::ShowCell(int cell, std::string_view text, PcColor colour) {
  const CodedText t = CellText(cell, text, colour);
  term_.PrintCoded(t.text, t.row, t.col, t.fg, t.bg);
}

}  // namespace vorda
