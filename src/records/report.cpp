#include <algorithm>

#include "platform/files.h"
#include "records/data_file.h"
#include "records/game_directory.h"
#include "records/maintenance.h"
#include "records/standings_export.h"
#include "records/letters.h"
#include "records/records.h"

namespace vorda {
namespace {

// "<label>: <path>, <state>"
void AddFileLine(std::vector<std::string>& out, const std::string& label, const std::string& path,
                 const DataFile& file) {
  std::string line = label + ": " + resolvePath(path) + ", ";
  switch (file.state) {
    case FileState::Missing: line += "missing"; break;
    case FileState::Unreadable: line += "cannot be read: " + file.error; break;
    case FileState::Read: line += std::to_string(file.size) + " bytes"; break;
  }
  out.push_back(line);
}

}  // namespace

std::vector<std::string> DataFilesReport(std::string_view dataDir) {
  std::vector<std::string> out;

  const std::string scorePath = DataPath(dataDir, kScoreFileName);
  const DataFile score = ReadScoreFile(scorePath);
  AddFileLine(out, "score file", scorePath, score);
  if (score.state == FileState::Read) {
    const ScoreTable table = DecodeScoreTable(score.content, 0, 0);
    const int whole = int(std::min<size_t>(score.content.size() / ScoreTable::kRecordSize, ScoreTable::kRows));
    if (whole >= 1) out.push_back("score file week: " + DateText(table.rows[1].WeekOf));
    int players = 0;
    for (int r = 3; r <= whole; ++r) players += !IsEmptyRecord(table.rows[r]);
    out.push_back("score file players: " + std::to_string(players));
  }

  const std::string lettersPath = DataPath(dataDir, kLettersFileName);
  const DataFile letters = ReadLettersFile(lettersPath);
  AddFileLine(out, "letters file", lettersPath, letters);
  if (letters.state == FileState::Read) {
    out.push_back("letters file lines: " + std::to_string(splitLines(letters.content).size()));
    out.push_back(std::string("letters file complete: ") + (LettersFileComplete(letters.content) ? "yes" : "no"));
  }
  return out;
}

GameDirectoryTroubles CheckGameDirectory(const CallDates& now, std::string_view dataDir) {
  GameDirectoryTroubles out;
  auto refuse = [&](const std::string& why) { out.faults.push_back(GameDirectoryRefusal(dataDir, why)); };
  const std::string lockFault = lockFileFault(DataPath(dataDir, kLockFileName));
  if (!lockFault.empty()) refuse("the lock file cannot be locked: " + lockFault);
  DataFile score;
  if (const std::string why = GameDirectoryFault(dataDir, score); !why.empty()) refuse(why);

  const std::string scorePath = DataPath(dataDir, kScoreFileName);
  if (score.state == FileState::Unreadable) {
    out.faults.push_back("Cannot read the score file " + score.error);
  } else if (score.state == FileState::Read && score.size != kScoreFileSize) {
    out.warnings.push_back(absolutePath(scorePath) + ", " + std::to_string(score.size) +
                           " bytes: damaged (a score file is 4,275 bytes); the next call keeps a copy and mends it");
  } else if (score.state == FileState::Read) {
    // The right size, but perhaps not a score file: dates no calendar has.
    if (const StandingsSource page = ReadStandingsSource(scorePath); !page.error.empty())
      out.warnings.push_back(page.error);
    else if (ClockJustBehind(page.table.rows[1], now.Today))
      out.faults.push_back(ClockBehindNote(page.table.rows[1], now.Today));
  }
  const std::string lettersPath = DataPath(dataDir, kLettersFileName);
  const DataFile letters = ReadLettersFile(lettersPath);
  if (letters.state == FileState::Unreadable) {
    out.faults.push_back("Cannot read the letters file " + letters.error);
  } else if (letters.state == FileState::Read) {
    if (const std::string fault = LettersFileFault(letters.content); !fault.empty())
      out.warnings.push_back(absolutePath(lettersPath) + ": damaged (" + fault +
                             "); the next call keeps a copy and draws new letters");
  }
  return out;
}

}  // namespace vorda
