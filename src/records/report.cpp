#include <algorithm>

#include "platform/files.h"
#include "records/data_file.h"
#include "records/letters.h"
#include "records/records.h"

namespace vorda {
namespace {

void AddFileLines(std::vector<std::string>& out, const std::string& label, const DataFile& file) {
  switch (file.state) {
    case FileState::Missing:
      out.push_back(label + " exists: no");
      break;
    case FileState::Unreadable:
      out.push_back(label + " exists: yes");
      out.push_back(label + " readable: no (" + file.error + ")");
      break;
    case FileState::Read:
      out.push_back(label + " exists: yes");
      out.push_back(label + " size: " + std::to_string(file.content.size()));
      break;
  }
}

}  // namespace

std::vector<std::string> DataFilesReport(std::string_view dataDir) {
  std::vector<std::string> out;

  const std::string scorePath = DataPath(dataDir, kScoreFileName);
  const DataFile score = ReadDataFile(scorePath);
  out.push_back("score file: " + resolvePath(scorePath));
  AddFileLines(out, "score file", score);
  if (score.state == FileState::Read) {
    const ScoreTable table = DecodeScoreTable(score.content, 0, 0);
    const int whole = int(std::min<size_t>(score.content.size() / ScoreTable::kRecordSize, ScoreTable::kRows));
    if (whole >= 1) out.push_back("score file week: " + DateText(table.rows[1].WeekOf));
    int players = 0;
    for (int r = 3; r <= whole; ++r) players += !IsEmptyRecord(table.rows[r]);
    out.push_back("score file players: " + std::to_string(players));
  }

  const std::string lettersPath = DataPath(dataDir, kLettersFileName);
  const DataFile letters = ReadDataFile(lettersPath);
  out.push_back("letters file: " + resolvePath(lettersPath));
  AddFileLines(out, "letters file", letters);
  if (letters.state == FileState::Read) {
    out.push_back("letters file lines: " + std::to_string(splitLines(letters.content).size()));
    out.push_back(std::string("letters file complete: ") + (LettersFileComplete(letters.content) ? "yes" : "no"));
  }
  return out;
}

}  // namespace vorda
