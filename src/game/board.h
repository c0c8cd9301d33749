#pragma once
// The game screen: the grid, the side boxes, the title and headings, the
// player box, the prompt line and the status lines, and the spots where the
// turn loop shows letters.  Everything goes out through PrintCoded.

#include <array>
#include <string>
#include <string_view>

#include "terminal/terminal.h"
#include "terminal/text_helpers.h"

namespace vorda {

struct GameSettings;
struct GameState;

// Screen row of grid row 1..5 and screen column of grid column 1..5 ([0]
// unused); a cell's letter is drawn there.
inline constexpr std::array<int, 6> CellScreenRow = {0, 5, 7, 9, 11, 13};
inline constexpr std::array<int, 6> CellScreenColumn = {0, 29, 34, 39, 44, 49};

inline constexpr int kPromptRow = 18;
inline constexpr int kPromptColumn = 3;
inline constexpr int kNewBoxRow = 5;    // the new-letter box: " X" from column 11
inline constexpr int kHeldBoxRow = 10;  // the held-letter box, the same form
inline constexpr int kLetterBoxColumn = 11;
inline constexpr int kFirstDiscardRow = 10;  // the first discard goes into the lower box
inline constexpr int kSecondDiscardRow = 5;
inline constexpr int kDiscardColumn = 66;

class Board {
 public:
  Board(Terminal& terminal, const GameState& state, const GameSettings& settings);

  // The whole screen of a new game.
  void DrawBoard();
  // 80 blanks on each row 1..25, white on black.
  void BlankScreen();
  // The caller's name and PlayerTotal, rows 19..23.
  void DrawPlayerBox();
  // The playing day, the letter number, the game number; keeps the game
  // line as the last status text.
  void ShowTurnStatus();
  void ClearPromptLine();
  // The prompt line's blanks as a text of a screen, for a prompt drawn with
  // the texts around it in one go.
  static CodedText PromptLineClear() {
    return {Blanks(74), kPromptRow, kPromptColumn, PcColor::White, PcColor::Black};
  }
  // n bells for the caller, each also on the sysop's console when the
  // local sound is on.
  void Beep(int count);
  void ShowCell(int cell, std::string_view text, PcColor colour);
  // The same as a text of a screen.
  static CodedText CellText(int cell, std::string_view text, PcColor colour) {
    return {text, CellScreenRow[size_t((cell - 1) % 5 + 1)], CellScreenColumn[size_t((cell - 1) / 5 + 1)], colour,
            PcColor::Black};
  }

  // The last status text, which the points line of the checking extends.
  std::string& LastStatusText() { return lastStatusText_; }

 private:
  Terminal& term_;
  const GameState& state_;
  const GameSettings& settings_;
  std::string lastStatusText_;
};

}  // namespace vorda
