// Whole games played key by key on the fake platform.

#include "game/game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake/kit_harness.h"
#include "game_fixture.h"
#include "platform/cp437.h"

namespace vorda {
namespace {

using test::DictionaryDir;
using test::GridOfRows;

// Letters 1 and 2 to throw away, then the word square HEART EMBER ABUSE
// RESIN TREND column by column (it reads the same in rows and columns).
const std::string kSquareDeal = "QZ" "HEART" "EMBER" "ABUSE" "RESIN" "TREND";
// The square's lines, one diagonal, and four-letter words that the
// exclusions must keep from counting.
const std::initializer_list<std::string_view> kSquareWords = {
    "ABUSE", "EMBER", "HEAR", "HEART", "HMUID", "RESI", "RESIN", "TREND"};

struct Rig {
  explicit Rig(std::vector<std::string> dealsByGame, int gamesPerDay = 1, fake::KitOptions kit = {},
               std::string localSound = "NO", std::initializer_list<std::string_view> words = kSquareWords,
               std::string_view missingLetters = "")
      : dictionary(words, missingLetters),
        harness(kit),
        deals(std::move(dealsByGame)),
        game(harness.kit,
             GameSettings{"ANN", dictionary.configured(), localSound, gamesPerDay, "3/1/2026"},
             [this](int g) {
               asked.push_back(g);
               return deals.at(size_t(g - 1));
             }) {}

  void Keys(std::string_view keys) { harness.fake.console.type(keys); }
  GameState& state() { return game.state(); }
  const Cell& At(int row, int col) const { return harness.kit.Video().at(row, col); }
  std::string Row(int row) const { return harness.Row(row); }
  std::string Sent() const { return harness.Sent(); }

  DictionaryDir dictionary;
  fake::KitHarness harness;
  std::vector<std::string> deals;
  std::vector<int> asked;
  Game game;
};

// The keys that name a cell at the column and row prompts.
std::string CellKeys(int cell) { return {char('A' + (cell - 1) / 5), char('1' + (cell - 1) % 5)}; }
// Nothing held: put the new letter into the cell.
std::string Put(int cell) { return "G" + CellKeys(cell) + "Y"; }
// A letter held: put the new letter into the cell.
std::string PutNew(int cell) { return "N" + CellKeys(cell) + "Y"; }
// A letter held: put the held letter into the cell.
std::string PutHeld(int cell) { return "SY" + CellKeys(cell) + "Y"; }
const std::string kDiscard = "DY";
const std::string kHold = "SY";
const std::string kQuit = "QYY";

// The text from a 1-based column on ("" when the row is shorter).
std::string From(const std::string& row, size_t column) {
  return column <= row.size() ? row.substr(column - 1) : std::string();
}

bool GridEmpty(const GameState& s) {
  for (int cell = 1; cell <= 25; ++cell) {
    if (!s.WordGrid[cell].empty()) return false;
  }
  return true;
}

// The rows of the game's screen (the kit's status bar below is not the
// game's) as UTF-8 text and as attribute hex digits, two per cell.
std::string ScreenText(const VideoBuffer& v) {
  std::string text;
  for (int row = 1; row <= 23; ++row) text += cp437ToUtf8(v.rowText(row), true) + "\n";
  return text;
}
std::string ScreenAttributes(const VideoBuffer& v) {
  static const char* hex = "0123456789ABCDEF";
  std::string text;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      text += hex[v.at(row, col).attr >> 4];
      text += hex[v.at(row, col).attr & 15];
    }
    text += "\n";
  }
  return text;
}
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Compares the screen with a stored picture; VORDA_UPDATE_GOLDEN=1 rewrites
// the picture instead (look at it before committing it).
void ExpectGoldenScreen(const VideoBuffer& v, const std::string& name) {
  const std::string base = std::string(VORDA_SOURCE_DIR) + "/tests/game/golden/" + name;
  const std::string text = ScreenText(v), attrs = ScreenAttributes(v);
  if (std::getenv("VORDA_UPDATE_GOLDEN")) {
    std::ofstream(base + ".txt", std::ios::binary) << text;
    std::ofstream(base + ".attr", std::ios::binary) << attrs;
    return;
  }
  const std::vector<std::string> wantText = Lines(ReadText(base + ".txt"));
  const std::vector<std::string> wantAttrs = Lines(ReadText(base + ".attr"));
  const std::vector<std::string> gotText = Lines(text), gotAttrs = Lines(attrs);
  ASSERT_EQ(wantText.size(), 23u) << base << ".txt";
  ASSERT_EQ(wantAttrs.size(), 23u) << base << ".attr";
  int mismatches = 0;
  for (size_t row = 0; row < 23 && mismatches < 5; ++row) {
    if (gotText[row] != wantText[row]) {
      ++mismatches;
      ADD_FAILURE() << "row " << row + 1 << " characters\n  want: " << wantText[row] << "\n  got:  " << gotText[row];
    }
    if (gotAttrs[row] != wantAttrs[row]) {
      ++mismatches;
      size_t col = 0;
      while (col < gotAttrs[row].size() && gotAttrs[row][col] == wantAttrs[row][col]) ++col;
      ADD_FAILURE() << "row " << row + 1 << " colours differ from column " << col / 2 + 1;
    }
  }
}

// ---- Whole games -----------------------------------------------------------

// Both discards, a hold at once, placements to the end: after letter 27
// the held letter goes by itself into the one cell left (A1), and the
// square scores 100 for a diagonal and 50 for each of its ten lines.
TEST(Game, FullGameWithDiscardsAndTheLastHeldLetterPlacedByItself) {
  Rig rig({kSquareDeal});
  std::string keys = kDiscard + kDiscard + kHold + PutNew(2);
  for (int cell = 3; cell <= 25; ++cell) keys += PutNew(cell);
  rig.Keys(keys);

  EXPECT_EQ(rig.game.StartGame(40), (TurnOutcome{TurnEnd::UpdateScores, 40 + 600}));
  const GameState& s = rig.state();
  EXPECT_EQ(s.DiscardSlot1, "Q");
  EXPECT_EQ(s.DiscardSlot2, "Z");
  EXPECT_EQ(s.HeldLetter, "");
  EXPECT_EQ(s.WordGrid[1], "H");
  EXPECT_EQ(s.LetterNumber, 28);
  EXPECT_EQ(s.Candidates[23], ".");  // HEAR, inside HEART
  EXPECT_EQ(s.CandidatePoints[23], 0);
  EXPECT_EQ(s.CandidatePoints[1], 100);
  EXPECT_EQ(s.PlayerTotal, 40 + 600);
  EXPECT_EQ(s.GamePoints, 0);
  EXPECT_EQ(rig.asked, std::vector<int>{1});
  EXPECT_EQ(rig.harness.fake.console.pendingKeys(), 0u);
  ExpectGoldenScreen(rig.harness.kit.Video(), "end_of_game");
}

TEST(Game, HeldLetterIsUsedWithoutUsingUpTheNewLetter) {
  Rig rig({"ABCDEFGHIJKLMNOPQRSTUVWXYZA"});
  // Hold A; at B place the held A; B is offered again and goes to A2.
  rig.Keys(kHold + PutHeld(1) + Put(2) + kQuit);
  rig.game.StartGame(0);
  const GameState& s = rig.state();
  EXPECT_EQ(s.WordGrid[1], "A");
  EXPECT_EQ(s.WordGrid[2], "B");
  EXPECT_EQ(s.HeldLetter, "");
  EXPECT_EQ(s.LetterNumber, 3);
  EXPECT_EQ(rig.At(kHeldBoxRow, 12).ch, ' ');  // the hold emptied on screen
}

TEST(Game, WildcardTakesTheChosenLetterForGood) {
  Rig rig({"A*C*EFGHIJKLMNOPQRSTUVWXYZA"});
  // A to A1; the wildcard becomes Q (typed in lower case) and is held; C
  // to A2; the second wildcard becomes Z; the held Q goes to B1; then Z is
  // offered again without a second question and goes to C1.
  rig.Keys(Put(1) + "q" + kHold + PutNew(2) + "z" + PutHeld(6) + Put(11) + kQuit);
  rig.game.StartGame(0);
  const GameState& s = rig.state();
  EXPECT_EQ(s.Deal[2], "Q");
  EXPECT_EQ(s.Deal[4], "Z");
  EXPECT_EQ(s.WordGrid[1], "A");
  EXPECT_EQ(s.WordGrid[2], "C");
  EXPECT_EQ(s.WordGrid[6], "Q");
  EXPECT_EQ(s.WordGrid[11], "Z");
  EXPECT_EQ(rig.harness.fake.console.pendingKeys(), 0u);
}

// The grid is full after letter 25.  Letter 26 cannot be discarded (D
// returns with nothing changed) and is held; at letter 27 the discard of
// the new letter does nothing again, the held letter can be discarded; and
// holding letter 27 with a slot free ends the game at once.
TEST(Game, LettersTwentySixAndTwentySevenCannotBeDiscarded) {
  Rig rig({"HEARTEMBERABUSERESINTRENDXY"});
  std::string keys;
  for (int cell = 1; cell <= 25; ++cell) keys += Put(cell);
  keys += "D";               // letter 26: nothing happens
  keys += kHold;             // letter 26 held
  keys += "DN";              // letter 27 new: nothing happens
  keys += "DSY";             // the held letter 26 to the first discard
  keys += kHold;             // letter 27 held: the game ends
  rig.Keys(keys);
  EXPECT_EQ(rig.game.StartGame(0).end, TurnEnd::UpdateScores);
  const GameState& s = rig.state();
  EXPECT_EQ(s.DiscardSlot1, "X");
  EXPECT_EQ(s.DiscardSlot2, "");
  EXPECT_EQ(s.HeldLetter, "Y");
  EXPECT_EQ(s.LetterNumber, 28);
  EXPECT_EQ(s.PlayerTotal, 600);  // a full grid is scored
  EXPECT_EQ(rig.harness.fake.console.pendingKeys(), 0u);
}

TEST(Game, WithBothDiscardsUsedDIsNotAccepted) {
  Rig rig({"ABCDEFGHIJKLMNOPQRSTUVWXYZA"});
  // The D's after the two discards are ignored; G then places C.
  rig.Keys(kDiscard + kDiscard + "D" + Put(1) + kHold + "D" + PutHeld(2) + kQuit);
  rig.game.StartGame(0);
  const GameState& s = rig.state();
  EXPECT_EQ(s.DiscardSlot1, "A");
  EXPECT_EQ(s.DiscardSlot2, "B");
  EXPECT_EQ(s.WordGrid[1], "C");
  EXPECT_EQ(s.WordGrid[2], "D");
  EXPECT_EQ(rig.harness.fake.console.pendingKeys(), 0u);
}

TEST(Game, EveryWayToQuitEndsTheGameWithNothingPlaced) {
  struct Case {
    const char* what;
    std::string keys;
  };
  const Case cases[] = {
      {"choice prompt, asked twice", "QYY"},
      {"Sure? N goes back to the choice", "QN" "QYY"},
      {"Really quit? N offers the letter again", "QYN" "QYY"},
      {"column prompt, asked once", "GQY"},
      {"column quit declined, column asked again", "GQN" "QY"},
      {"row prompt", "GAQY"},
      {"row quit declined, column asked again", "GAQN" "QY"},
      {"row prompt with the held letter", "SY" "SY" "AQY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig({"ABCDEFGHIJKLMNOPQRSTUVWXYZA"});
    rig.Keys(c.keys);
    EXPECT_EQ(rig.game.StartGame(0).end, TurnEnd::UpdateScores);
    EXPECT_TRUE(GridEmpty(rig.state()));
    EXPECT_EQ(rig.state().PlayerTotal, 0);
    EXPECT_EQ(rig.Row(18), "   Grid not completed .. skipping checking routine.");
    EXPECT_EQ(rig.harness.fake.console.pendingKeys(), 0u);
  }
}

TEST(Game, DecliningTheQuitOffersTheSameLetterAgain) {
  Rig rig({"ABCDEFGHIJKLMNOPQRSTUVWXYZA"});
  rig.Keys(Put(1) + "QYN" + Put(2) + kQuit);
  rig.game.StartGame(0);
  EXPECT_EQ(rig.state().WordGrid[2], "B");
  EXPECT_EQ(rig.state().LetterNumber, 3);
}

TEST(Game, OccupiedCellsAreRefusedWithADoubleBeep) {
  fake::KitOptions remote;
  remote.remote = true;
  Rig rig({"ABCDEFGHIJKLMNOPQRSTUVWXYZA"}, 1, remote, "YES");
  // A to A1; B to A1 is refused and goes to B1; C held; the held C to A1
  // is refused and goes to C1.
  rig.Keys(Put(1) + Put(1) + CellKeys(6) + "Y" + kHold + PutHeld(1) + CellKeys(11) + "Y" + kQuit);
  rig.game.StartGame(0);
  const GameState& s = rig.state();
  EXPECT_EQ(s.WordGrid[1], "A");
  EXPECT_EQ(s.WordGrid[6], "B");
  EXPECT_EQ(s.WordGrid[11], "C");
  EXPECT_EQ(s.LetterNumber, 4);
  const std::string sent = rig.Sent();
  EXPECT_NE(sent.find("\a\a"), std::string::npos);
  EXPECT_NE(sent.find("         Sorry, Letter already in that spot"), std::string::npos);
  EXPECT_NE(sent.find("         Sorry, Space Already Being Used                "), std::string::npos);
  EXPECT_EQ(rig.harness.fake.console.bells, 4);  // two messages, two bells each, local sound on
}

TEST(Game, DecliningAPlacementWithdrawsThePreview) {
  Rig rig({"ABCDEFGHIJKLMNOPQRSTUVWXYZA"});
  rig.Keys("GC3N" "QY");
  rig.game.StartGame(0);
  EXPECT_TRUE(GridEmpty(rig.state()));
  EXPECT_EQ(rig.At(CellScreenRow[3], CellScreenColumn[3]).ch, ' ');
  EXPECT_EQ(rig.Row(5).substr(10, 2), "-A");  // the letter still in its box, marked for placing
}

TEST(Game, SeveralGamesInOneTurn) {
  Rig rig({kSquareDeal, "ABCDEFGHIJKLMNOPQRSTUVWXYZA", "BCDEFGHIJKLMNOPQRSTUVWXYZAB"}, 3);
  std::string keys = kDiscard + kDiscard;
  for (int cell = 1; cell <= 25; ++cell) keys += Put(cell);
  keys += "Y";                  // another game
  keys += Put(1) + kQuit + "Y";  // game 2: one letter, quit, another game
  keys += kQuit;                 // game 3: quit; no prompt after it
  rig.Keys(keys);
  EXPECT_EQ(rig.game.StartGame(0).end, TurnEnd::UpdateScores);
  const GameState& s = rig.state();
  EXPECT_EQ(rig.asked, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s.GameNumber, 3);
  EXPECT_EQ(s.PlayerTotal, 600);
  EXPECT_TRUE(GridEmpty(s));  // game 2's letter went with ClearGame
  EXPECT_EQ(s.DiscardSlot1, "");
  EXPECT_EQ(rig.Row(22).substr(0, 35), cp437("│ANN                      │ 600   │"));
  EXPECT_EQ(rig.harness.fake.console.pendingKeys(), 0u);
}

TEST(Game, DecliningAnotherGameEndsTheTurn) {
  Rig rig({"ABCDEFGHIJKLMNOPQRSTUVWXYZA", "BCDEFGHIJKLMNOPQRSTUVWXYZAB"}, 2);
  rig.Keys(kQuit + "N");
  EXPECT_EQ(rig.game.StartGame(0).end, TurnEnd::UpdateScores);
  EXPECT_EQ(rig.state().GameNumber, 1);
  EXPECT_EQ(rig.asked, std::vector<int>{1});
}

// ---- The end of a game entered directly ------------------------------------

TEST(EndGame, ChecksFullGridsOnlyAndScoresOnlyWhileTheLineIsUp) {
  const std::array<std::string_view, 5> square = {"HEART", "EMBER", "ABUSE", "RESIN", "TREND"};
  struct Case {
    const char* what;
    int emptyCell;  // 0: none
    CarrierLoss carrierLost;
    TurnEnd end;
    int total;
    bool listed;
  };
  const Case cases[] = {
      {"full grid", 0, CarrierLoss::None, TurnEnd::UpdateScores, 600, true},
      {"one cell empty", 13, CarrierLoss::None, TurnEnd::UpdateScores, 0, false},
      {"line dropped: listed, not scored", 0, CarrierLoss::Detected, TurnEnd::CloseWithoutUpdate, 0, true},
      {"line dropped with no game under way", -1, CarrierLoss::Detected, TurnEnd::CloseWithoutUpdate, 0, false},
      // Any value above 10 means the line is gone.
      {"10 is not yet gone", 0, CarrierLoss(10), TurnEnd::UpdateScores, 600, true},
      {"11 is gone", 0, CarrierLoss(11), TurnEnd::CloseWithoutUpdate, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig({kSquareDeal});
    GameState& s = rig.state();
    if (c.emptyCell >= 0) s.WordGrid = GridOfRows(square);
    if (c.emptyCell > 0) s.WordGrid[c.emptyCell].clear();
    s.CarrierLost = c.carrierLost;
    s.GameNumber = 1;  // the only game of the turn: no another-game prompt
    s.PlayerTotal = 100;
    EXPECT_EQ(rig.game.EndGame(), c.end);
    EXPECT_EQ(s.PlayerTotal, 100 + c.total);
    EXPECT_EQ(From(rig.Row(5), 60), c.listed ? "HMUID   -  100" : "") << rig.Row(5);
    EXPECT_EQ(From(rig.Row(22), 37), " This games total points " + SignedText(c.total));
    if (!c.listed) { EXPECT_EQ(rig.Row(18), "   Grid not completed .. skipping checking routine."); }
  }
}

TEST(EndGame, AGridCheckedAgainAfterALostCallIsNotLookedUpAgain) {
  Rig rig({kSquareDeal});
  GameState& s = rig.state();
  s.WordGrid = GridOfRows({"HEART", "EMBER", "ABUSE", "RESIN", "TREND"});
  s.GameNumber = 1;
  EXPECT_EQ(rig.game.EndGame(), TurnEnd::UpdateScores);
  const CandidatePointList scored = s.CandidatePoints;
  // The word lists are gone: a lookup now would find no file.
  for (char letter = 'A'; letter <= 'Z'; ++letter) rig.dictionary.remove(std::string(1, letter) + "1.dic");
  s.CarrierLost = CarrierLoss::Detected;
  EXPECT_EQ(rig.game.EndGame(), TurnEnd::CloseWithoutUpdate);
  EXPECT_TRUE(rig.harness.fake.console.notes.empty());
  EXPECT_EQ(s.CandidatePoints, scored);
  EXPECT_EQ(From(rig.Row(5), 60), "HMUID   -  100");
  // Another grid is looked up: the missing files are noted.
  s.WordGrid = GridOfRows({"TREND", "RESIN", "ABUSE", "EMBER", "HEART"});
  rig.game.EndGame();
  EXPECT_FALSE(rig.harness.fake.console.notes.empty());
}

TEST(EndGame, AWeekTotalStopsAtTheLargestNumberTheScoreFileHolds) {
  Rig rig({kSquareDeal});
  GameState& s = rig.state();
  s.WordGrid = GridOfRows({"HEART", "EMBER", "ABUSE", "RESIN", "TREND"});
  s.GameNumber = 1;
  s.PlayerTotal = 2147483548;  // read from a damaged score file
  EXPECT_EQ(rig.game.EndGame(), TurnEnd::UpdateScores);
  EXPECT_EQ(s.PlayerTotal, INT32_MAX);
}

TEST(EndGame, AMissingLetterFileGivesOneNoteAndTheGameGoesOn) {
  Rig rig({kSquareDeal}, 1, {}, "NO", kSquareWords, "T");
  rig.state().WordGrid = GridOfRows({"HEART", "EMBER", "ABUSE", "RESIN", "TREND"});
  rig.state().GameNumber = 1;
  EXPECT_EQ(rig.game.EndGame(), TurnEnd::UpdateScores);
  // TREND as row and column, and TEUE, are looked up in the missing T1.dic.
  const std::vector<std::string>& notes = rig.harness.fake.console.notes;
  ASSERT_EQ(notes.size(), 1u);
  // The note names the file as the door opened it, with this system's separator.
  EXPECT_NE(notes[0].find("/T1.dic"), std::string::npos) << notes[0];
  EXPECT_EQ(notes[0].find('\\'), std::string::npos) << notes[0];
  EXPECT_EQ(rig.state().CandidatePoints[7], 0);   // column E, TREND
  EXPECT_EQ(rig.state().PlayerTotal, 500);        // the other lines and the diagonal
  rig.game.EndGame();                             // a later game: no second note
  EXPECT_EQ(notes.size(), 1u);
}

// ---- The screen's parts ----------------------------------------------------

TEST(Board, PlayerBoxAndStatusLines) {
  struct Case {
    std::string name;
    int32_t total;
    std::string row22;
  };
  const std::string area(42, ' ');
  const Case cases[] = {
      {"ANN", 1500, "│ANN" + std::string(22, ' ') + "│ 1500  │" + area + "│"},
      {"A VERY LONG NAME INDEED FOR A BOX", 0, "│A VERY LONG NAME INDEED F│ 0     │" + area + "│"},
      {"BOB@X0CHOME", 7, "│BOB@X0CHOME" + std::string(14, ' ') + "│ 7     │" + area + "│"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::KitHarness h;
    Game game(h.kit, GameSettings{c.name, "HOME\\", "NO", 3, "3/1/2026"}, nullptr);
    game.state().PlayerTotal = c.total;
    game.state().LetterNumber = 12;
    game.state().GameNumber = 1;
    game.board().DrawPlayerBox();
    game.board().ShowTurnStatus();
    EXPECT_EQ(h.Row(22).substr(0, 39), cp437(c.row22).substr(0, 39));
    EXPECT_EQ(h.Row(22).size(), 78u);
    EXPECT_EQ(h.kit.Video().at(22, 2).attr, 15);  // the name in white
    EXPECT_EQ(h.kit.Video().at(22, 27).attr, 9);  // the frame in light blue
    EXPECT_EQ(From(h.Row(20), 40).substr(0, 29), "Working on letter number : 12");
    EXPECT_EQ(From(h.Row(22), 40).substr(0, 29), "Playing game # 1 of  3 games.");
    EXPECT_EQ(From(h.Row(2), 26), "Playing Day = 3/1/2026");
  }
}

}  // namespace
}  // namespace vorda
