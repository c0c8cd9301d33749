#pragma once
// The word-grid game: the game in progress, its screen, the turn loop, and
// the checking and scoring of the finished grid.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "game/board.h"
#include "game/scoring.h"
#include "terminal/terminal.h"

namespace vorda {

// What the call does after the caller's last game of the turn.
enum class TurnEnd {
  UpdateScores,        // store the result (the caller declined another game or played them all)
  CloseWithoutUpdate,  // the line dropped: store nothing
};

// How the turn ended, and the week's total it leaves.
struct TurnOutcome {
  TurnEnd end = TurnEnd::UpdateScores;
  int32_t weekTotal = 0;  // the total the turn began with plus every game finished, each counted once
  bool operator==(const TurnOutcome&) const = default;
};

struct GameSettings {
  std::string userName;       // the caller's name, shown in the player box
  std::string dictionaryDir;  // as configured, ending in "\"; "HOME\" is the working directory
  std::string localSound;     // upper-cased; "YES" sounds the bells locally as well
  int GamesPerDay = 1;        // 1..3
  std::string weekStartText;  // the week's Sunday as m/d/yyyy, for "Playing Day = "
};

// The game in progress; one instance for the whole call.  Indexes are
// 1-based as the game numbers cells and letters ([0] unused).
struct GameState {
  std::array<std::string, 28> Deal{};      // letters 1..27 of the game
  std::array<std::string, 26> WordGrid{};  // cells 1..25, cell = 5 x (column - 1) + row
  std::string HeldLetter;
  std::string DiscardSlot1;
  std::string DiscardSlot2;
  int16_t LetterNumber = 0;
  int16_t GameNumber = 0;
  int16_t GamePoints = 0;
  int32_t PlayerTotal = 0;  // the week's total as the board shows it, from StartGame's
  CarrierLoss CarrierLost = CarrierLoss::None;
  std::array<std::string, 33> Candidates{};
  std::array<int16_t, 33> CandidatePoints{};
};

class Game {
 public:
  // The 27 letters of game `gameNumber` (1..3) of today's deal.
  using DealSource = std::function<std::string(int gameNumber)>;

  Game(Terminal& terminal, GameSettings settings, DealSource deals);
  ~Game();

  GameState& state() { return state_; }
  const GameSettings& settings() const { return settings_; }

  // Plays the turn: one game from its first letter, and more up to
  // GamesPerDay while the caller wants them, from the caller's total of the
  // week so far (shown on the board, and each game adds to it).  Returns
  // what the call does next and the total.  A door-ending event thrown by
  // the kit passes through.
  TurnOutcome StartGame(int32_t weekTotal);

  // The end of a game (checking and scoring, then the after-game step),
  // entered from whatever the door was doing.  The carrier-loss handler sets
  // CarrierLost to Detected and calls this; once the caller is gone
  // (CallerGone) nothing is scored and the result is CloseWithoutUpdate.
  TurnEnd EndGame();

  // Empties the grid, both discard slots and the hold, and clears the
  // candidate words and their points.
  void ClearGame();

  // The week's Sunday shown on the board, when the call has moved into a
  // new week before its first game.
  void SetWeekStartText(std::string text) { settings_.weekStartText = std::move(text); }

  // The game screen, for the drawing the session and the tests need.
  Board& board() { return board_; }

 private:
  // The steps of a game.  Each step runs and names the step that follows;
  // the last two end the turn.
  enum class Step {
    StartGame,
    CheckEnd,
    Offer,
    Choose,
    Hold,
    Discard,
    PlaceHeld,
    PlaceNew,
    Quit,
    CheckGrid,  // the body of EndGame begins here
    BuildCandidates,
    ValidateCandidates,
    ScoreGame,
    ShowGameTotal,
    AfterGame,
    UpdateScores,
    CloseWithoutUpdate,
  };

  TurnEnd Run(Step step);
  Step RunStep(Step step);

  Step DoStartGame();
  Step DoCheckEnd();
  Step DoOffer();
  Step DoChoose();
  Step DoHold();
  Step DoDiscard();
  Step DoPlace(bool held);
  Step LetterUsed(bool held);
  Step DoQuit();
  Step DoCheckGrid();
  Step DoBuildCandidates();
  Step DoValidateCandidates();
  Step DoScoreGame();
  Step DoShowGameTotal();
  Step DoAfterGame();

  // The confirmation "Sure (Y/N)" at column 0 of the prompt line.
  std::string AskSure();
  // A prompt or message at the prompt spot after clearing the prompt line.
  void Prompt(std::string_view text, PcColor colour);
  // A refusal: a double beep, the message, a pause of two seconds.
  void Message(std::string_view text, PcColor colour);
  bool DiscardSlotFree() const;
  const std::string& NewLetter() const;

  Terminal& term_;
  GameSettings settings_;
  DealSource deals_;
  GameState state_;
  Board board_;
  int wordListRow_ = 4;               // the row of the last word listed
  std::set<std::string> notedFiles_;  // dictionary files the sysop has been told about
  // The answers the word lists gave for the grid's candidates, kept until
  // the grid is cleared: a grid checked again (after a lost call that
  // followed a finished game) is answered from them, without the lists.
  struct KnownAnswer {
    std::string word;
    LookupResult result = LookupResult::NotFound;
  };
  std::array<std::optional<KnownAnswer>, kCandidates + 1> answers_{};
};

}  // namespace vorda
