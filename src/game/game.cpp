#include "game/game.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "game/dictionary.h"
#include "game/scoring.h"

namespace vorda {

namespace {

// The choice prompts.
constexpr std::string_view kWildcardPrompt = "Wildcard - User Choice ... Pick a letter ( A to Z )  ";
constexpr std::string_view kHeldChoice = "Use Saved letter / New letter / Discard letter? (S N or D) ? ";
constexpr std::string_view kHeldChoiceNoDiscard = "   Use Saved letter / New letter / ( S or N ) ? ";
constexpr std::string_view kNewChoice = "@X0BPut letter in Grid, Save or Discard ? (G S or D)  ?  ";
constexpr std::string_view kNewChoiceNoDiscard = "@X0BPut letter in Grid or Save ? ( G or S )  ?  ";
constexpr std::string_view kDiscardChoice = "Discard Saved letter or New letter  (S or N) ? ";
constexpr std::string_view kQuitPrompt = " No points for incomplete game, Really Quit ? (Y/N) ";
constexpr std::string_view kAnotherGame = "Play another Game? Y/N  ";

// The placement prompts.
constexpr std::string_view kColumnPrompt = "@X0BGrid Column (A-E)  ?  ";
constexpr std::string_view kRowPrompt = "@X0BGrid Row  (1-5) ? ";
constexpr std::string_view kSure = "@X0E  Sure  (Y/N)   ? ";

// The refusals.
constexpr std::string_view kHeldCellUsed = "@X0C         Sorry, Space Already Being Used                ";
constexpr std::string_view kNewCellUsed = "         Sorry, Letter already in that spot";
constexpr std::string_view kDiscardsFull = "     Sorry, Both Discards Being Used ";
constexpr std::string_view kAlreadyHeld = "         Sorry, Letter already being held";

// The checking and scoring messages.
constexpr std::string_view kGridNotCompleted = "@X0A Grid not completed .. skipping checking routine.";
constexpr std::string_view kMakingList = "@X0A  Making your words list  ... please wait... ";
constexpr std::string_view kValidating = "@X0C  Validating words list... please wait..       ";
constexpr std::string_view kCalculating = "@X0A Checking Completed .. Now Calculating Scores ...   Hold On... ";

// The column and row a Q answers at the placement prompts.
constexpr int kQuitMarker = 20;

// The checking line is light blue, the colour of the player box's frame
// around the status area (and what ANSI callers of the DOS door saw).
constexpr PcColor kCheckingColour = PcColor::LightBlue;

}  // namespace

Game::Game(Terminal& terminal, GameSettings settings, DealSource deals)
    : term_(terminal),
      settings_(std::move(settings)),
      deals_(std::move(deals)),
      board_(term_, state_, settings_) {}

Game::~Game() = default;

TurnOutcome Game::StartGame(int32_t weekTotal) {
  state_.PlayerTotal = weekTotal;
  const TurnEnd end = Run(Step::StartGame);
  return {end, state_.PlayerTotal};
}

TurnEnd Game::EndGame() { return Run(Step::CheckGrid); }

void Game::ClearGame() {
  for (std::string& cell : state_.WordGrid) cell.clear();
  state_.DiscardSlot1.clear();
  state_.DiscardSlot2.clear();
  state_.HeldLetter.clear();
  for (std::string& word : state_.Candidates) word.clear();
  state_.CandidatePoints.fill(0);
  answers_.fill(std::nullopt);
}

TurnEnd Game::Run(Step step) {
  for (;;) {
    switch (step) {
      case Step::UpdateScores:
        return TurnEnd::UpdateScores;
      case Step::CloseWithoutUpdate:
        return TurnEnd::CloseWithoutUpdate;
      default:
        step = RunStep(step);
    }
  }
}

Game::Step Game::RunStep(Step step) {
  switch (step) {
    case Step::StartGame: return DoStartGame();
    case Step::CheckEnd: return DoCheckEnd();
    case Step::Offer: return DoOffer();
    case Step::Choose: return DoChoose();
    case Step::Hold: return DoHold();
    case Step::Discard: return DoDiscard();
    case Step::PlaceHeld: return DoPlace(true);
    case Step::PlaceNew: return DoPlace(false);
    case Step::Quit: return DoQuit();
    case Step::CheckGrid: return DoCheckGrid();
    case Step::BuildCandidates: return DoBuildCandidates();
    case Step::ValidateCandidates: return DoValidateCandidates();
    case Step::ScoreGame: return DoScoreGame();
    case Step::ShowGameTotal: return DoShowGameTotal();
    case Step::AfterGame: return DoAfterGame();
    case Step::UpdateScores:
    case Step::CloseWithoutUpdate: break;
  }
  return step;
}

// ---- Helpers -------------------------------------------------------------

// A prompt goes out with the blanks that clear its line, in one go: the
// same bytes as one text after the other, made with one clock check.
std::string Game::AskSure() {
  const CodedText texts[] = {Board::PromptLineClear(), {kSure, kPromptRow, 0, PcColor::White, PcColor::Black}};
  term_.PrintCodedScreen(texts);
  return term_.WaitValidKey("YN");
}

void Game::Prompt(std::string_view text, PcColor colour) {
  const CodedText texts[] = {Board::PromptLineClear(), {text, kPromptRow, kPromptColumn, colour, PcColor::Black}};
  term_.PrintCodedScreen(texts);
}

void Game::Message(std::string_view text, PcColor colour) {
  board_.Beep(2);
  Prompt(text, colour);
  term_.Pause(2);
}

bool Game::DiscardSlotFree() const { return state_.DiscardSlot1.empty() || state_.DiscardSlot2.empty(); }

const std::string& Game::NewLetter() const {
  static const std::string none;
  int n = state_.LetterNumber;
  return n >= 1 && n <= 27 ? state_.Deal[n] : none;
}

// ---- The turn loop ---------------------------------------------------------

Game::Step Game::DoStartGame() {
  state_.CarrierLost = CarrierLoss::None;
  ++state_.GameNumber;
  board_.DrawBoard();
  std::string deal = deals_ ? deals_(state_.GameNumber) : std::string();
  for (size_t i = 1; i <= 27; ++i) {
    state_.Deal[i] = i <= deal.size() ? deal.substr(i - 1, 1) : std::string();
  }
  state_.LetterNumber = 1;
  return Step::CheckEnd;
}

Game::Step Game::DoCheckEnd() {
  if (state_.LetterNumber > 27 && state_.DiscardSlot1.empty()) return Step::CheckGrid;
  if (state_.LetterNumber > 27 && state_.DiscardSlot2.empty()) return Step::CheckGrid;
  if (state_.LetterNumber <= 27) return Step::Offer;
  // All 27 letters are used and both slots are full: a held letter goes
  // into the one cell left.
  if (state_.HeldLetter.empty()) return Step::Offer;
  for (int cell = 1; cell <= 25; ++cell) {
    if (!state_.WordGrid[cell].empty()) continue;
    state_.WordGrid[cell] = state_.HeldLetter;
    board_.ShowCell(cell, state_.HeldLetter, PcColor::LightMagenta);
    term_.PrintCoded(" ", kHeldBoxRow, 12, PcColor::LightMagenta, PcColor::Black);
    term_.PrintCoded(" ", kNewBoxRow, 12, PcColor::Yellow, PcColor::Black);
    state_.HeldLetter.clear();
    return Step::CheckEnd;
  }
  return Step::CheckGrid;
}

Game::Step Game::DoOffer() {
  if (state_.LetterNumber > 27) return Step::CheckGrid;
  std::string& letter = state_.Deal[state_.LetterNumber];
  if (letter == "*") {
    term_.PrintCoded(" *", kNewBoxRow, kLetterBoxColumn, PcColor::Yellow, PcColor::Black);
    Prompt(kWildcardPrompt, PcColor::Yellow);
    letter = term_.WaitValidKey("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  }
  term_.PrintCoded(" " + letter, kNewBoxRow, kLetterBoxColumn, PcColor::Yellow, PcColor::Black);
  return Step::Choose;
}

Game::Step Game::DoChoose() {
  board_.ShowTurnStatus();
  const bool discard = DiscardSlotFree();
  if (!state_.HeldLetter.empty()) {
    Prompt(discard ? kHeldChoice : kHeldChoiceNoDiscard, PcColor::LightRed);
    std::string key = term_.WaitValidKey(discard ? "SNDQ" : "SNQ");
    if (key == "N") return Step::PlaceNew;
    if (key == "D") return Step::Discard;
    if (key == "S") return AskSure() == "Y" ? Step::PlaceHeld : Step::Choose;
    return AskSure() == "Y" ? Step::Quit : Step::Choose;
  }
  Prompt(discard ? kNewChoice : kNewChoiceNoDiscard, PcColor::White);
  std::string key = term_.WaitValidKey(discard ? "GSDQ" : "GSQ");
  term_.PrintCoded(key, kPromptRow, 55, PcColor::LightRed, PcColor::Black);
  if (key == "S") return AskSure() == "Y" ? Step::Hold : Step::Choose;
  if (key == "D") return Step::Discard;
  if (key == "G") return Step::PlaceNew;
  return AskSure() == "Y" ? Step::Quit : Step::Choose;
}

Game::Step Game::DoHold() {
  if (!state_.HeldLetter.empty()) {
    Message(kAlreadyHeld, PcColor::LightRed);
    return Step::Choose;
  }
  state_.HeldLetter = NewLetter();
  term_.PrintCoded(" " + state_.HeldLetter, kHeldBoxRow, kLetterBoxColumn,
                   PcColor::LightMagenta, PcColor::Black);
  ++state_.LetterNumber;
  return Step::CheckEnd;
}

Game::Step Game::DoDiscard() {
  if (!DiscardSlotFree()) {
    Message(kDiscardsFull, PcColor::LightRed);
    return Step::Choose;
  }
  board_.ClearPromptLine();
  bool held = false;
  if (!state_.HeldLetter.empty()) {
    term_.PrintCoded(kDiscardChoice, kPromptRow, kPromptColumn, PcColor::LightRed, PcColor::Black);
    held = term_.WaitValidKey("SN") == "S";
  }
  // Letters 26 and 27 cannot be discarded: both would be needed to fill
  // the grid.  The choice returns with nothing changed.
  if (!held && state_.LetterNumber > 25) return Step::CheckEnd;

  const bool first = state_.DiscardSlot1.empty();
  if (AskSure() != "Y") return Step::CheckEnd;
  std::string& slot = first ? state_.DiscardSlot1 : state_.DiscardSlot2;
  slot = held ? state_.HeldLetter : NewLetter();
  term_.PrintCoded(slot, first ? kFirstDiscardRow : kSecondDiscardRow, kDiscardColumn,
                   PcColor::LightRed, PcColor::Black);
  return LetterUsed(held);
}

// A letter has left its box: the held letter empties the hold (the new
// letter stays on offer), the new letter moves the deal on.
Game::Step Game::LetterUsed(bool held) {
  if (held) {
    state_.HeldLetter.clear();
    term_.PrintCoded("  ", kHeldBoxRow, kLetterBoxColumn, PcColor::LightMagenta, PcColor::Black);
  } else {
    ++state_.LetterNumber;
  }
  return Step::CheckEnd;
}

// Each prompt goes out with the answer echoed before it (and the cell the
// answer shows) in one go: the same bytes as one text after the other.
Game::Step Game::DoPlace(bool held) {
  const std::string letter = held ? state_.HeldLetter : NewLetter();
  const int boxRow = held ? kHeldBoxRow : kNewBoxRow;
  const std::string box = "@X0A-" + letter;
  constexpr PcColor kEcho = PcColor::LightMagenta;
  for (;;) {
    const CodedText columnPrompt[] = {
        Board::PromptLineClear(),
        {box, boxRow, kLetterBoxColumn, PcColor::White, PcColor::Black},
        {kColumnPrompt, kPromptRow, kPromptColumn, held ? PcColor::White : PcColor::Black,
         held ? PcColor::Black : PcColor::White}};
    term_.PrintCodedScreen(columnPrompt);
    std::string key = term_.WaitValidKey("QABCDE");
    const CodedText columnEcho{key, kPromptRow, held ? 24 : 25, kEcho, PcColor::Black};
    if (key == "Q") {
      const CodedText sure[] = {columnEcho, {kSure, kPromptRow, 0, PcColor::White, PcColor::Black}};
      term_.PrintCodedScreen(sure);
      if (term_.WaitValidKey("YN") == "Y") return Step::CheckGrid;
      continue;
    }
    const int column = key[0] - 'A';  // 0..4

    const CodedText rowPrompt[] = {columnEcho, {kRowPrompt, kPromptRow, 30, PcColor::White, PcColor::Black}};
    term_.PrintCodedScreen(rowPrompt);
    const std::string rowKey = term_.WaitValidKey("Q12345");
    const int row = rowKey == "Q" ? kQuitMarker : rowKey[0] - '0';
    const int cell = 5 * column + row;
    const bool real = row != kQuitMarker;
    const bool empty = real && state_.WordGrid[cell].empty();
    const CodedText rowEcho{rowKey, kPromptRow, 50, kEcho, PcColor::Black};
    const CodedText sure{kSure, kPromptRow, 55, PcColor::White, PcColor::Black};
    if (empty) {
      const CodedText texts[] = {rowEcho, Board::CellText(cell, letter, PcColor::Yellow), sure};
      term_.PrintCodedScreen(texts);
    } else {
      const CodedText texts[] = {rowEcho, sure};
      term_.PrintCodedScreen(texts);
    }
    if (term_.WaitValidKey("YN") == "N") {
      if (empty) board_.ShowCell(cell, " ", PcColor::Yellow);
      continue;
    }
    if (!real) return Step::CheckGrid;
    if (!empty) {
      Message(held ? kHeldCellUsed : kNewCellUsed, held ? PcColor::White : PcColor::LightRed);
      continue;
    }
    state_.WordGrid[cell] = letter;
    board_.ShowCell(cell, letter, PcColor::LightMagenta);
    return LetterUsed(held);
  }
}

Game::Step Game::DoQuit() {
  Prompt(kQuitPrompt, PcColor::LightRed);
  if (term_.WaitValidKey("YN") == "Y") return Step::CheckGrid;
  board_.ShowTurnStatus();
  return Step::Choose;
}

// ---- The end of a game: checking and scoring ------------------------------

Game::Step Game::DoCheckGrid() {
  int filled = 0;
  for (int cell = 1; cell <= 25; ++cell) filled += !state_.WordGrid[cell].empty();
  if (filled == 25) return Step::BuildCandidates;
  Prompt(kGridNotCompleted, PcColor::White);
  term_.Pause(5);
  return Step::ShowGameTotal;
}

Game::Step Game::DoBuildCandidates() {
  Prompt(kMakingList, PcColor::White);
  for (int row = 4; row <= 15; ++row) {
    term_.PrintCoded(std::string(18, ' '), row, 58, PcColor::White, PcColor::Black);
  }
  term_.PrintCoded(" Words - Points", 3, 60, PcColor::Yellow, PcColor::Black);
  wordListRow_ = 4;
  state_.Candidates = BuildCandidates(state_.WordGrid);
  return Step::ValidateCandidates;
}

Game::Step Game::DoValidateCandidates() {
  Prompt(kValidating, PcColor::White);
  Dictionary dictionary(settings_.dictionaryDir);
  CandidateWords& words = state_.Candidates;
  ValidationEvents events;
  int candidate = 0;
  events.checking = [&](int n) {
    candidate = n;
    term_.PrintCoded("  Checking : " + words[n] + "     ", 21, 40, kCheckingColour, PcColor::Black);
  };
  events.valid = [&](int n, int16_t value) {
    term_.PrintCoded(words[n] + " Valid - Maybe" + SignedText(value) + " points     ", 20, 40,
                     PcColor::LightMagenta, PcColor::Black);
    ++wordListRow_;
    std::string word = words[n];
    if (word.size() < 7) word.append(7 - word.size(), ' ');
    term_.PrintCoded(word + " - " + SignedText(value), wordListRow_, 60, PcColor::White, PcColor::Black);
  };
  auto lookup = [&](const std::string& word) {
    std::optional<KnownAnswer>& known = answers_[size_t(candidate)];
    if (known && known->word == word) return known->result;
    Dictionary::Answer answer = dictionary.Lookup(word);
    if (answer.fileMissing && notedFiles_.insert(answer.fileName).second) {
      term_.SysopNote("Dictionary file cannot be read: " +
                      (answer.error.empty() ? answer.fileName : answer.error) + "; words starting with " +
                      word.substr(0, 1) + " count as not valid");
    }
    known = KnownAnswer{word, answer.result};
    return answer.result;
  };
  ValidateCandidates(words, state_.CandidatePoints, lookup, events);
  return Step::ScoreGame;
}

Game::Step Game::DoScoreGame() {
  if (CallerGone(state_.CarrierLost)) return Step::ShowGameTotal;
  Prompt(kCalculating, PcColor::White);
  const int sum = SumPoints(state_.CandidatePoints);
  state_.GamePoints = int16_t(state_.GamePoints + sum);
  std::string& status = board_.LastStatusText();
  status += SignedText(sum) + " points ";
  term_.PrintCoded(status, 20, 37, PcColor::LightCyan, PcColor::Black);
  return Step::ShowGameTotal;
}

Game::Step Game::DoShowGameTotal() {
  term_.PrintCoded(" This games total points " + SignedText(state_.GamePoints) + "      ", 22, 37,
                   PcColor::Yellow, PcColor::Black);
  // A total read from a damaged score file may lie near the largest number
  // the file can hold; it stops there rather than turning negative.
  const int64_t total = int64_t(state_.PlayerTotal) + state_.GamePoints;
  state_.PlayerTotal = int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  state_.GamePoints = 0;
  return Step::AfterGame;
}

Game::Step Game::DoAfterGame() {
  if (CallerGone(state_.CarrierLost)) return Step::CloseWithoutUpdate;
  if (state_.GameNumber >= settings_.GamesPerDay) return Step::UpdateScores;
  Prompt(kAnotherGame, PcColor::Yellow);
  if (term_.WaitValidKey("YN") == "N") return Step::UpdateScores;
  state_.GamePoints = 0;
  ClearGame();
  return Step::StartGame;
}

}  // namespace vorda
