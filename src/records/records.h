#pragma once
// Records and reports: the score file, the week's letters, the score update,
// the standings and bulletins, the weekly maintenance and the fixed screens.
// The operations that end a call in the DOS door return here instead; the
// session takes the next step (the farewell or the quiet exit).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "records/dates.h"
#include "records/letters.h"
#include "records/score_file.h"
#include "records/score_update.h"
#include "records/standings.h"
#include "terminal/terminal.h"

namespace vorda {

// Told to the caller when the score update could not store the call's result.
inline constexpr std::string_view kScoreNotSaved = "Your score could not be saved. The sysop has been told.";
// Told to the caller whose turn ended after another node had begun a new week.
inline constexpr std::string_view kWeekEndedDuringTurn =
    "A new week began while you played; this turn's score was not stored.";

struct RecordsSettings {
  std::string userName;           // the caller's name, as searched and stored
  std::string asciiBulletinPath;  // "NONE" or "none": not written
  std::string colorBulletinPath;  // "NONE" or "none": not written
  int WildcardCount = 1;          // 1..7
  int GamesPerDay = 1;            // 1..3
  CallDates dates;                // Today, Weekday, WeekStart of the call
  std::string dataDir;            // where VORDA.ply, VORDA.DAT and VORDA.lck lie; "" the working directory
  // A board of a league: the week's letters drawn for the week of that
  // Sunday (unset: seeded by the moment of the drawing), and what follows a
  // stored turn (its packet for the league's hub).
  std::function<UniformDraw(double weekStart)> weekDraw = {};
  std::function<void()> turnStored = {};
};

class Records {
 public:
  Records(Terminal& terminal, RecordsSettings settings);
  // (It keeps views into its own copy of the letters file.)
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  // Makes sure the game directory takes the call's writes (a damaged score
  // file is kept as found and mended), makes the score file and the letters
  // file current (creating them or starting a new week when needed, under
  // the maintenance lock) and loads the ScoreTable and the week's letters.  False when the
  // directory cannot be written or a file could not be read or written: the
  // sysop has been told, nothing was overwritten, and the call must end.
  bool EnsureCurrentWeek();
  // Loads the week's letters, unless EnsureCurrentWeek has; false when the
  // letters file cannot be read or is too short to deal every game (the
  // sysop has been told).
  bool LoadWeekLetters();
  // The 27 letters of game g (1..3) on weekday d (1 = Sunday).
  std::string GameDeal(int weekday, int game) const;
  // Draws a new week of letters, showing the progress lines, and replaces
  // the letters file; false (the sysop told) when it cannot be written.
  // EnsureCurrentWeek does this itself under the maintenance lock; a caller
  // of its own should hold that lock too.
  bool GenerateWeekLetters();

  // The table as it stands; a change made through it shows on the
  // standings page from the next look at it on.
  ScoreTable& table() {
    standingsScreen_.Forget();
    return madeTable();
  }
  // Row r (1..75) of the table, and the row given in its place (in memory
  // only; the score update writes it).  Neither makes the table: the start
  // takes the caller's row before the first screen, which needs no more.
  PlayerRecord Row(int r) const;
  void SetRow(int r, const PlayerRecord& row);
  // The call's dates: as at start-up, or those of the new week that began
  // before EnsureCurrentWeek took the lock.
  const CallDates& dates() const { return settings_.dates; }
  // The caller's row (3..75), or the row a new player is to take.
  int FindPlayerRow() const;

  // What became of the call's result.
  enum class Stored {
    Yes,
    No,         // the files could not be locked, read or written (the sysop told)
    WeekEnded,  // another node began a new week during the turn
  };
  // The end of a turn: "Updating Score Files..." and the pause before the
  // store, then, under the lock, re-reads, changes and rewrites the score
  // file and writes the bulletins.  The caller's row is taken as it stands
  // in the file now, `result.found` only when it is no longer there.  A
  // result whose week another node has ended meanwhile is not stored.  A
  // lost line changes nothing here: the finished turn is still stored.
  Stored UpdateScores(const TurnResult& result);
  // The caller is told that the result was not stored, and why.
  void TellNotStored(Stored outcome);
  // The line dropped: stores nothing, rewrites the bulletins from the score
  // file as it is now, re-read under the lock.
  void CloseWithoutUpdate();
  // "View The Top 12 Scores? " and the standings page; returns when the
  // session is to say farewell.  Does nothing once the caller is gone.
  void OfferStandings(bool refused, CarrierLoss carrierLost);

  // The standings page to a bulletin (its status line shown first) or to
  // the cleared screen.
  void BuildStandingsPage(StandingsTarget target);

  void DrawTitleScreen();
  void DrawMaintenanceTitle();
  void ShowInstructions();

 private:
  std::string DataFilePath(std::string_view name) const;
  // Waits, when another holder has the lock, until it is granted or
  // `seconds` have passed; true when held.  With `lineEndsCall` the line
  // gone ends the call meanwhile.
  bool AwaitLock(FileLock& lock, double seconds, bool lineEndsCall);
  void ClearPromptLine();
  void ShowLettersProgress(int day);
  void DrawFramedPicture(bool maintenance);
  // What the caller is shown and the sysop told while the files are locked,
  // in order, shown once the lock is released.
  using Shown = std::vector<std::function<void()>>;
  // The table just re-read from the score file becomes the one in memory.
  void TakeTable(ScoreTable table);
  void Show(const Shown& shown);
  // The bulletins that are switched on, from the table in memory; their
  // status lines and notes go into `shown`.
  void WriteBulletins(Shown& shown);
  void BuildStandingsPage(StandingsTarget target, Shown& shown);
  // The standings page on the cleared screen.
  void ShowStandings();

  Terminal& term_;
  RecordsSettings settings_;
  // The table, made at its first use (madeTable) from the score file's
  // bytes read at start-up and the row the call gave in its place until
  // then.  No rows until the score file is read: a start makes no table of
  // empty records only to replace it.
  ScoreTable& madeTable();
  // The table in memory is the one the call uses from now on.
  void forgetTableBytes();
  ScoreTable table_{{}};
  std::string tableBytes_;
  bool tableMade_ = true;
  std::optional<std::pair<int, PlayerRecord>> rowGiven_;
  PlayerRecord champion_;  // record 1 as loaded at start-up
  double pageWeekStart_ = 0;  // the week the standings page is of
  // The letters file as read, and [weekday 1..7] the day's line in it.
  std::string weekLettersFile_;
  std::array<std::string_view, 8> weekLetters_{};
  bool lettersLoaded_ = false;
  // The bytes of the screens that stay the same while the call's table
  // does: made once, sent as they stand at every look after.
  MadeScreen instructionsScreen_;
  MadeScreen standingsScreen_;
};

// The state of the data files in `dataDir` ("" the working directory), as
// "name: value" lines for the door's check report.
std::vector<std::string> DataFilesReport(std::string_view dataDir = "");

// What the start-up would find in `dataDir`, found without changing
// anything, at the moment `now`: `faults` would turn the caller away (the
// lock file, the directory's probe, a file that cannot be read, a clock a
// little behind the score file's week), `warnings` are mended by
// the next call (a damaged score or letters file).  Each names the file.
struct GameDirectoryTroubles {
  std::vector<std::string> faults;
  std::vector<std::string> warnings;
};
GameDirectoryTroubles CheckGameDirectory(const CallDates& now, std::string_view dataDir = "");

}  // namespace vorda
