#include <algorithm>

#include "platform/files.h"
#include "records/data_file.h"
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

}  // namespace vorda
