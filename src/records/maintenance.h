#pragma once
// The weekly maintenance: the first call of a new playing week crowns last
// week's champion, keeps the highest score, empties the standings and draws
// a new week of letters.  The test and the whole new-week run happen under
// the lock on "VORDA.lck", so of several nodes starting at once exactly one
// starts the week and the others find it current.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/dates.h"
#include "records/letters.h"
#include "records/score_file.h"
#include "platform/files.h"

namespace vorda {

// Beside the score file; never renamed or deleted, so every node locks the
// same file.
inline constexpr std::string_view kLockFileName = "VORDA.lck";

// How long a node waits for the lock while another holder has it: at the
// start of a call (then the caller is turned away), to store a result (then
// the caller is told it could not be saved), and for the bulletins of a
// call whose line is gone (then they are left as they are).
inline constexpr int kStartLockSeconds = 30;
inline constexpr int kStoreLockSeconds = 60;
inline constexpr double kLostLineLockSeconds = 0.5;

// Why a call could not have the lock, for the sysop: the lock file, how long
// it was waited for (`seconds`) and who holds it, or why it cannot be had.
std::string LockNotGranted(const FileLock& lock, double seconds);

// A node whose clock reads less than this before the start of the week the
// score file holds is only a little behind the node that began that week
// (a step of a few seconds, clocks of two hosts apart, a change of summer
// time at midnight): it never starts a week, and turns its callers away
// until its clock reaches the stored week.  A clock further behind was set
// back on purpose, and the week it reads begins anew.
inline constexpr int kClockBehindSeconds = 2 * 3600;

// The stored week (record 1's) begins after `today`, by less than
// kClockBehindSeconds: the call is turned away, with this note for the
// sysop.  (The door's check asks the same of the score file.)
bool ClockJustBehind(const PlayerRecord& week, double today);
std::string ClockBehindNote(const PlayerRecord& week, double today);

// The new week's table: record 1 last week's best player (row 3 of the old
// table), record 2 the highest score unchanged, records 3..75 empty.
ScoreTable RolloverTable(const ScoreTable& old, double weekStart, double today);
bool RolloverScoreFile(std::string_view path, const ScoreTable& old, double weekStart, double today,
                       std::string* error = nullptr);

// Draws a new week and replaces the letters file with it as a whole.
bool WriteWeekLetters(std::string_view path, int wildcardCount, const UniformDraw& draw,
                      const std::function<void(int day)>& dayDrawn, std::string* error = nullptr);

// What the maintenance shows and tells.  The screen hooks and the note run
// after the lock is released, in the order the maintenance reached them.
struct MaintenanceHooks {
  std::function<void()> drawTitle;              // before the letters are drawn
  std::function<void(int day)> dayDrawn;        // progress of the drawing
  std::function<void(std::string_view)> note;   // a message for the sysop
  UniformDraw draw;                             // the draws of the letters
  std::function<CallDates()> now;               // the dates of this moment; unset: the call's
  std::vector<std::string> bulletins;           // the bulletins written (for their temporary files)
  // Waits for a lock another holder has, trying it again, until it is
  // granted (true) or the start's bound passes; unset: one try only.
  std::function<bool(FileLock&)> awaitLock;
};

struct WeekFiles {
  bool ok = false;       // both files exist and belong to the current week
  bool newWeek = false;  // this run created the files or started a new week
  // When ok, the score file's bytes as they now stand (DecodeScoreTable
  // makes the table of them, with `dates`).
  std::string score;
  std::string letters;   // the letters file as it now stands, checked sound
  CallDates dates;       // the call's dates, or those of the moment when the week has changed since
};

// The start of a call's use of the files in `dataDir` ("" the working
// directory), all under one hold of the lock, each file read once: the game
// directory is made ready (PrepareGameDirectory; when it refuses, nothing
// more is done), then the score file and the letters file are made current.  The current week is the one of the moment the lock
// is taken (`hooks.now`): a call that began in the week before belongs to
// it from then on (`WeekFiles::dates`).  A missing letters file or a stored
// week other than the current one starts a new week.  A damaged letters
// file is kept beside it under a name that says so and the week gets new
// letters, its standings unchanged.  A stored week that begins less than
// kClockBehindSeconds after this moment is left as it is and the result is
// not ok (the sysop is told both times).  A file that is there but cannot be
// read is left untouched and the result is not ok; so is a failed write,
// after which the score file is as it was.
WeekFiles EnsureCurrentWeekFiles(std::string_view dataDir, const CallDates& dates, int wildcardCount,
                                 const MaintenanceHooks& hooks);

}  // namespace vorda
