#include "records/game_directory.h"

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "records/data_file.h"
#include "records/maintenance.h"
#include "records/letters.h"
#include "records/score_file.h"

namespace vorda {

ScoreFileRepair MendDamagedScoreFile(std::string_view scorePath, const CallDates& dates, const SysopNotes& note) {
  return MendDamagedScoreFile(scorePath, ReadScoreFile(scorePath), dates, note);
}

ScoreFileRepair MendDamagedScoreFile(std::string_view scorePath, const DataFile& file, const CallDates& dates,
                                     const SysopNotes& note) {
  if (file.state != FileState::Read || file.content.size() == kScoreFileSize) return ScoreFileRepair::Sound;

  const std::string path = absolutePath(scorePath);
  const size_t records = std::min<size_t>(file.content.size() / ScoreTable::kRecordSize, ScoreTable::kRows);
  const std::string found = "The score file " + path + " is damaged: " + std::to_string(file.size) +
                            " bytes in place of " + std::to_string(kScoreFileSize) + ", " +
                            std::to_string(records) + " whole records of " + std::to_string(ScoreTable::kRows) +
                            " read";
  // The damaged file is set aside as found (renamed, not copied: a file of
  // any size costs nothing), and the mended one, made from the records
  // read, takes its name in the same step.
  std::string error, aside;
  ScoreTable table = DecodeScoreTable(file.content, dates.WeekStart, dates.Today);
  SortScoreRows(table);
  if (!replaceSettingAside(scorePath, EncodeScoreTable(table), DamagedSuffix(dates.Today), &aside, &error)) {
    note(found + "; it could not be set aside and rewritten (" + error + "), so it was left as found");
    return ScoreFileRepair::Failed;
  }
  note(found + "; it was set aside as " + absolutePath(aside) + " and the file rewritten from the records read");
  return ScoreFileRepair::Mended;
}

std::string GameDirectoryFault(std::string_view dataDir, DataFile& scoreFile) {
  // The directory itself, then (when it is a link) where the score file
  // really lies.  A score file that cannot be read is the maintenance's to
  // report; it is never written.
  const std::string scorePath = DataPath(dataDir, kScoreFileName);
  std::string error, probed;
  if (!canWriteBeside(DataPath(dataDir, kLockFileName), &error, &probed)) return "no file can be made there: " + error;
  scoreFile = ReadScoreFile(scorePath);
  if (scoreFile.state == FileState::Unreadable) return "";
  // Whether the score file can be replaced is found with its directory, in
  // one lookup; it is reported after the directory's own trouble.  (The
  // directory just tried is not tried again.)
  std::string replaceError, scoreDirectory;
  const bool replaceable = canReplace(scorePath, &replaceError, &scoreDirectory);
  if (scoreDirectory != probed && !canWriteBeside(scorePath, &error))
    return "no file can be made beside the score file: " + error;
  if (!replaceable) return "the score file cannot be replaced: " + replaceError;
  return "";
}

std::string GameDirectoryRefusal(std::string_view dataDir, std::string_view why) {
  const std::string directory = absolutePath(dataDir.empty() ? std::string_view(".") : dataDir);
  return "The game directory " + directory + " cannot take the game's files: " + std::string(why);
}

bool PrepareGameDirectory(std::string_view dataDir, const CallDates& dates, const SysopNotes& note,
                          const FileLock& lock, DataFile& scoreFile, const std::vector<std::string>& bulletins) {
  auto unusable = [&](const std::string& why) {
    note(GameDirectoryRefusal(dataDir, why));
    return false;
  };

  if (lock.busy()) {
    note(LockNotGranted(lock, kStartLockSeconds) + "; the caller was turned away");
    return false;
  }
  if (!lock.held()) return unusable("the lock file cannot be locked: " + lock.error());

  // The start-up probe's temporaries are named after the lock file.
  std::vector<std::string> ownFiles = {DataPath(dataDir, kScoreFileName), DataPath(dataDir, kLettersFileName),
                                       DataPath(dataDir, kLockFileName)};
  ownFiles.insert(ownFiles.end(), bulletins.begin(), bulletins.end());
  for (const std::string& left : removeStaleTemporaries(ownFiles, kStaleTemporarySeconds))
    note("Removed " + left + ", left by a write that was cut short");

  if (const std::string why = GameDirectoryFault(dataDir, scoreFile); !why.empty()) return unusable(why);
  if (scoreFile.state == FileState::Unreadable) return true;
  const std::string scorePath = DataPath(dataDir, kScoreFileName);
  switch (MendDamagedScoreFile(scorePath, scoreFile, dates, note)) {
    case ScoreFileRepair::Failed: return false;
    case ScoreFileRepair::Mended: scoreFile = ReadScoreFile(scorePath); break;
    case ScoreFileRepair::Sound: break;
  }
  return true;
}

}  // namespace vorda
