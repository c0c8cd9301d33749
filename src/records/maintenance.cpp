#include "records/maintenance.h"

#include <cmath>
#include <vector>

#include "platform/files.h"
#include "records/data_file.h"
#include "records/dates.h"
#include "records/game_directory.h"

namespace vorda {
namespace {

bool SameDay(double a, double b) { return std::floor(a) == std::floor(b); }

}  // namespace

bool ClockJustBehind(const PlayerRecord& week, double today) {
  const double ahead = std::floor(week.WeekOf) - today;
  return ahead > 0 && ahead * 86400.0 < kClockBehindSeconds;
}

std::string ClockBehindNote(const PlayerRecord& week, double today) {
  const long seconds = std::lround((std::floor(week.WeekOf) - today) * 86400.0);
  return "This node's clock reads " + DateTimeText(today) + ", " + std::to_string(seconds) +
         " seconds before the week of the score file began (" + DateTimeText(std::floor(week.WeekOf)) +
         ", begun by a call at " + DateTimeText(week.LastOn) +
         "); the caller was turned away and no new week was started. Callers play again once the clock "
         "reaches that week; check the clock if this goes on";
}

std::string LockNotGranted(const FileLock& lock, double seconds) {
  if (!lock.busy()) return "Cannot lock " + lock.error();
  const long tenths = std::lround(seconds * 10);
  const std::string waited = std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
  return "The lock file " + lock.path() + " was not granted within " + waited + " seconds (" + lock.error() + ")";
}

ScoreTable RolloverTable(const ScoreTable& old, double weekStart, double today) {
  ScoreTable table = NewScoreTable(weekStart, today);
  const PlayerRecord& best = old.rows[3];
  PlayerRecord& champion = table.rows[1];
  champion.Name = best.Name;
  champion.Points = best.Points;
  champion.Score = best.Score;
  champion.DayFlags = best.DayFlags;
  table.rows[2] = old.rows[2];
  return table;
}

bool RolloverScoreFile(std::string_view path, const ScoreTable& old, double weekStart, double today,
                       std::string* error) {
  return replaceFile(path, EncodeScoreTable(RolloverTable(old, weekStart, today)), error);
}

bool WriteWeekLetters(std::string_view path, int wildcardCount, const UniformDraw& draw,
                      const std::function<void(int day)>& dayDrawn, std::string* error) {
  return replaceFile(path, EncodeLettersFile(DrawWeekLetters(wildcardCount, draw, dayDrawn)), error);
}

namespace {

// The maintenance itself, under the lock.  Everything it shows goes through
// `hooks`, which only gather it: nothing here waits on the caller's line.
WeekFiles EnsureUnderLock(std::string_view dataDir, const CallDates& callDates, int wildcardCount,
                          const MaintenanceHooks& hooks) {
  auto note = [&](const std::string& message) {
    if (hooks.note) hooks.note(message);
  };
  auto drawTitle = [&] {
    if (hooks.drawTitle) hooks.drawTitle();
  };
  const std::string scorePath = DataPath(dataDir, kScoreFileName);
  const std::string lettersPath = DataPath(dataDir, kLettersFileName);

  FileLock lock(DataPath(dataDir, kLockFileName));
  if (lock.busy() && hooks.awaitLock) hooks.awaitLock(lock);
  WeekFiles result;
  DataFile scoreFile;
  if (!PrepareGameDirectory(dataDir, callDates, [&](std::string_view m) { note(std::string(m)); }, lock, scoreFile,
                            hooks.bulletins))
    return result;

  // The week is worked out now, under the lock: a call that began before
  // midnight on Saturday and gets here after it belongs to the new week,
  // which another node may already have begun.
  const CallDates now = hooks.now ? hooks.now() : callDates;
  result.dates = SameDay(now.WeekStart, callDates.WeekStart) ? callDates : now;
  const double weekStart = result.dates.WeekStart, today = result.dates.Today;

  auto readLetters = [&](DataFile& letters) {
    letters = ReadLettersFile(lettersPath);
    if (letters.state != FileState::Unreadable) return true;
    note("Cannot read the letters file " + letters.error + "; it was left untouched");
    return false;
  };
  // The draws of new letters, seeded only when a week needs them.
  UniformDraw draw = hooks.draw;
  // A letters file that is there but damaged is set aside as found by the
  // write of the new letters, in the same step: it keeps its name until
  // they are ready, and is never replaced unless it is set aside.
  std::string damaged;  // what is wrong with it, until then
  auto writeLetters = [&] {
    if (!draw) draw = SeededDraw(today);
    std::string error;
    if (damaged.empty()) {
      if (WriteWeekLetters(lettersPath, wildcardCount, draw, hooks.dayDrawn, &error)) return true;
      note("Cannot write the letters file " + error + "; the new week was not started");
      return false;
    }
    const std::string found = "The letters file " + absolutePath(lettersPath) + " is damaged (" + damaged + ")";
    const std::string content = EncodeLettersFile(DrawWeekLetters(wildcardCount, draw, hooks.dayDrawn));
    std::string aside;
    if (!replaceSettingAside(lettersPath, content, DamagedSuffix(now.Today), &aside, &error)) {
      note(found + "; it could not be set aside and replaced (" + error + "), so it was left as found");
      return false;
    }
    note(found + "; it was set aside as " + absolutePath(aside) + " and the week has new letters");
    damaged.clear();
    return true;
  };
  // The score file is kept as its bytes: the week's checks need only its
  // first row, and the call makes the table when it first uses it.
  DataFile score = std::move(scoreFile);
  auto loadScores = [&] {
    score = ReadScoreFile(scorePath);
    if (score.state == FileState::Read) return true;
    note("Cannot read the score file " +
         (score.state == FileState::Missing ? scorePath + ": it is missing" : score.error) +
         "; it was left untouched");
    return false;
  };
  auto scoreBytes = [&] { return score.state == FileState::Read ? std::string_view(score.content) : std::string_view(); };
  auto keepDamaged = [&](const DataFile&, const std::string& fault) {
    damaged = fault;
    return true;
  };
  auto faultOf = [](const DataFile& letters) {
    return letters.state == FileState::Read ? LettersFileFault(letters.content) : std::string();
  };

  DataFile letters;
  if (!readLetters(letters)) return result;

  bool created = false;
  if (score.state == FileState::Unreadable) {
    note("Cannot read the score file " + score.error + "; it was left untouched");
    return result;
  }
  if (score.state == FileState::Missing) {
    const std::string fault = faultOf(letters);
    if (!fault.empty() && !keepDamaged(letters, fault)) return result;
    std::string error;
    if (!CreateScoreFile(scorePath, weekStart, today, &error)) {
      note("Cannot create the score file " + error);
      return result;
    }
    drawTitle();
    if (!writeLetters()) return result;
    created = result.newWeek = true;
    if (!loadScores() || !readLetters(letters)) return result;
  }

  // At most one new week and one new set of letters per run: after them
  // both files are current unless something outside the door is undoing
  // the writes.
  for (int run = 0;; ++run) {
    const PlayerRecord week = DecodeScoreRow(scoreBytes(), 1, weekStart, today);
    const bool current = created || SameDay(week.WeekOf, weekStart);
    if (!current && ClockJustBehind(week, now.Today)) {
      note(ClockBehindNote(week, now.Today));
      return result;
    }
    const std::string fault = faultOf(letters);
    const bool lettersUsable = letters.state == FileState::Read && fault.empty();
    if (current && lettersUsable) {
      result.ok = true;
      result.score = std::move(score.content);
      result.letters = std::move(letters.content);
      return result;
    }
    if (run > 0) {
      note("The week's files are still not current after a new week was started");
      return result;
    }
    if (!fault.empty() && !keepDamaged(letters, fault)) return result;
    drawTitle();
    if (!writeLetters()) return result;  // the score file is untouched
    if (current && !fault.empty()) {
      // Damaged letters in the middle of a week: the week goes on with new
      // letters, and its standings stay as they are.
      if (!readLetters(letters)) return result;
      continue;
    }
    // A missing letters file or a different week (also one in the future,
    // after the clock was set back) starts a new week.
    std::string error;
    if (!RolloverScoreFile(scorePath, DecodeScoreTable(scoreBytes(), weekStart, today), weekStart, today, &error)) {
      note("Cannot write the score file " + error + "; the new week was not started");
      return result;
    }
    result.newWeek = true;
    if (!loadScores() || !readLetters(letters)) return result;
  }
}

}  // namespace

WeekFiles EnsureCurrentWeekFiles(std::string_view dataDir, const CallDates& dates, int wildcardCount,
                                 const MaintenanceHooks& hooks) {
  // What the maintenance shows the caller and tells the sysop is gathered
  // while the lock is held and shown, in the same order, once it is
  // released: no other node waits for this node's caller.
  std::vector<std::function<void()>> shown;
  MaintenanceHooks gathered = hooks;
  if (hooks.drawTitle) gathered.drawTitle = [&] { shown.emplace_back(hooks.drawTitle); };
  if (hooks.dayDrawn) gathered.dayDrawn = [&](int day) { shown.emplace_back([&hooks, day] { hooks.dayDrawn(day); }); };
  if (hooks.note)
    gathered.note = [&](std::string_view message) {
      shown.emplace_back([&hooks, m = std::string(message)] { hooks.note(m); });
    };
  WeekFiles result = EnsureUnderLock(dataDir, dates, wildcardCount, gathered);
  for (const auto& show : shown) show();
  return result;
}

}  // namespace vorda
