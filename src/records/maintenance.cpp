#include "records/maintenance.h"

#include <cmath>

#include "platform/files.h"
#include "records/data_file.h"

namespace vorda {
namespace {

bool SameDay(double a, double b) { return std::floor(a) == std::floor(b); }

}  // namespace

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

WeekFiles EnsureCurrentWeekFiles(std::string_view dataDir, const CallDates& dates, int wildcardCount,
                                 const MaintenanceHooks& hooks) {
  auto note = [&](const std::string& message) {
    if (hooks.note) hooks.note(message);
  };
  auto drawTitle = [&] {
    if (hooks.drawTitle) hooks.drawTitle();
  };
  const std::string scorePath = DataPath(dataDir, kScoreFileName);
  const std::string lettersPath = DataPath(dataDir, kLettersFileName);
  const double weekStart = dates.WeekStart, today = dates.Today;

  FileLock lock(DataPath(dataDir, kLockFileName));
  if (!lock.held()) note("Cannot lock " + lock.error() + "; going on without the lock");

  WeekFiles result;
  auto readLetters = [&](DataFile& letters) {
    letters = ReadDataFile(lettersPath);
    if (letters.state != FileState::Unreadable) return true;
    note("Cannot read the letters file " + letters.error + "; it was left untouched");
    return false;
  };
  const UniformDraw draw = hooks.draw ? hooks.draw : SeededDraw(today);
  auto writeLetters = [&] {
    std::string error;
    if (WriteWeekLetters(lettersPath, wildcardCount, draw, hooks.dayDrawn, &error)) return true;
    note("Cannot write the letters file " + error + "; the new week was not started");
    return false;
  };
  auto loadScores = [&](LoadedScoreTable& loaded) {
    loaded = LoadScoreTable(scorePath, weekStart, today);
    if (loaded.state == FileState::Read) return true;
    note("Cannot read the score file " +
         (loaded.state == FileState::Missing ? scorePath + ": it is missing" : loaded.error) +
         "; it was left untouched");
    return false;
  };

  DataFile letters;
  if (!readLetters(letters)) return result;

  LoadedScoreTable loaded = LoadScoreTable(scorePath, weekStart, today);
  bool created = false;
  if (loaded.state == FileState::Unreadable) {
    note("Cannot read the score file " + loaded.error + "; it was left untouched");
    return result;
  }
  if (loaded.state == FileState::Missing) {
    std::string error;
    if (!CreateScoreFile(scorePath, weekStart, today, &error)) {
      note("Cannot create the score file " + error);
      return result;
    }
    drawTitle();
    if (!writeLetters()) return result;
    created = result.newWeek = true;
    if (!loadScores(loaded) || !readLetters(letters)) return result;
  }

  // At most one new week per run: after it both files are current unless
  // something outside the door is undoing the writes.
  for (int run = 0;; ++run) {
    const bool current = created || SameDay(loaded.table.rows[1].WeekOf, weekStart);
    const bool lettersUsable = letters.state == FileState::Read && LettersFileComplete(letters.content);
    if (current && lettersUsable) {
      result.ok = true;
      result.table = std::move(loaded.table);
      return result;
    }
    if (run > 0) {
      note("The week's files are still not current after a new week was started");
      return result;
    }
    drawTitle();
    if (!writeLetters()) return result;  // the score file is untouched
    std::string error;
    if (!RolloverScoreFile(scorePath, loaded.table, weekStart, today, &error)) {
      note("Cannot write the score file " + error + "; the new week was not started");
      return result;
    }
    result.newWeek = true;
    if (!loadScores(loaded) || !readLetters(letters)) return result;
  }
}

}  // namespace vorda
