#include "records/records.h"

#include <algorithm>

#include "platform/files.h"
#include "records/data_file.h"
#include "records/game_directory.h"
#include "records/letters.h"
#include "records/maintenance.h"
#include "records/score_update.h"
#include "records/standings.h"

namespace vorda {

Records::Records(Terminal& terminal, RecordsSettings settings)
    : term_(terminal), settings_(std::move(settings)) {
  table_ = NewScoreTable(settings_.dates.WeekStart, settings_.dates.Today);
  champion_ = table_.rows[1];
}

std::string Records::DataFilePath(std::string_view name) const { return DataPath(settings_.dataDir, name); }

int Records::FindPlayerRow() const { return vorda::FindPlayerRow(table_, settings_.userName); }

void Records::ClearPromptLine() { term_.PrintCoded(std::string(74, ' '), 18, 3, 15, 0); }

// ---- The week's files -------------------------------------------------------

bool Records::EnsureCurrentWeek() {
  if (!PrepareGameDirectory(settings_.dataDir, settings_.dates,
                            [this](std::string_view message) { term_.SysopNote(message); }))
    return false;
  MaintenanceHooks hooks;
  hooks.drawTitle = [this] { DrawMaintenanceTitle(); };
  hooks.dayDrawn = [this](int day) { ShowLettersProgress(day); };
  hooks.note = [this](std::string_view message) { term_.SysopNote(message); };
  hooks.draw = SeededDraw(settings_.dates.Today);
  WeekFiles files = EnsureCurrentWeekFiles(settings_.dataDir, settings_.dates, settings_.WildcardCount, hooks);
  if (!files.ok) return false;
  table_ = std::move(files.table);
  champion_ = table_.rows[1];
  return true;
}

void Records::ShowLettersProgress(int day) {
  term_.PrintCoded("Generating letters for Day " + std::to_string(day), 17, 22, 12, 0);
}

bool Records::GenerateWeekLetters() {
  std::string error;
  const bool written = WriteWeekLetters(
      DataFilePath(kLettersFileName), settings_.WildcardCount, SeededDraw(settings_.dates.Today),
      [this](int day) { ShowLettersProgress(day); },
      &error);
  if (!written) term_.SysopNote("Cannot write the letters file " + error);
  return written;
}

bool Records::LoadWeekLetters() {
  const DataFile file = ReadDataFile(DataFilePath(kLettersFileName));
  if (file.state != FileState::Read) {
    term_.SysopNote("Cannot read the letters file " +
                    (file.state == FileState::Missing ? absolutePath(DataFilePath(kLettersFileName)) + ": it is missing"
                                                      : file.error));
    return false;
  }
  if (!LettersFileComplete(file.content)) {
    term_.SysopNote("The letters file " + absolutePath(DataFilePath(kLettersFileName)) +
                    " is incomplete (fewer than 7 lines or a line shorter than 103 characters)");
    return false;
  }
  weekLetters_ = DecodeLettersFile(file.content);
  return true;
}

std::string Records::GameDeal(int weekday, int game) const {
  if (weekday < 1 || weekday > 7 || game < 1 || game > std::min(settings_.GamesPerDay, kMaxGames)) return {};
  return DealOf(weekLetters_[weekday], game);
}

// ---- The end of a turn ------------------------------------------------------

void Records::UpdateScores(int32_t playerTotal, int missedDay, const std::string& dayFlags) {
  ClearPromptLine();
  term_.PrintCoded("Updating Score Files...  ", 18, 3, 2, 0);
  term_.Pause(3);
  bool stored = false;
  {
    // Re-read, change and rewrite under the lock, so that a result another
    // node stores at the same moment is kept; the bulletins follow under the
    // same lock, so the last bulletin written shows the newest table.
    FileLock lock(DataFilePath(kLockFileName));
    if (!lock.held()) term_.SysopNote("Cannot lock " + lock.error() + "; going on without the lock");
    const std::string scorePath = DataFilePath(kScoreFileName);
    const auto note = [this](std::string_view message) { term_.SysopNote(message); };
    LoadedScoreTable loaded;
    if (MendDamagedScoreFile(scorePath, settings_.dates, note) == ScoreFileRepair::Failed) {
      term_.SysopNote("This call's result was not stored");
    } else if (loaded = LoadScoreTable(scorePath, settings_.dates.WeekStart, settings_.dates.Today);
               loaded.state == FileState::Unreadable) {
      term_.SysopNote("Cannot read the score file " + loaded.error +
                      "; it was left untouched and this call's result was not stored");
    } else {
      // What the standings show when the result cannot be stored: the file
      // as it is, without a result that is nowhere but in memory.
      ScoreTable asFound = loaded.table;
      ApplyTurnResult(loaded.table, {settings_.userName, playerTotal, missedDay, dayFlags, settings_.dates});
      std::string error;
      stored = SaveScoreTable(scorePath, loaded.table, &error);
      if (!stored) term_.SysopNote("Cannot write the score file " + error + "; this call's result was not stored");
      table_ = stored ? std::move(loaded.table) : std::move(asFound);
    }
    WriteBulletins();
  }
  if (!stored) {
    ClearPromptLine();
    term_.PrintCoded(std::string(kScoreNotSaved), 18, 3, 12, 0);
    term_.Pause(3);
  }
  OfferStandings(false, 0);
}

void Records::CloseWithoutUpdate() {
  // Nothing of this call is stored; the bulletins show the score file as it
  // is now, with the results other nodes stored during the call.
  FileLock lock(DataFilePath(kLockFileName));
  LoadedScoreTable loaded = LoadScoreTable(DataFilePath(kScoreFileName), settings_.dates.WeekStart,
                                           settings_.dates.Today);
  if (loaded.state != FileState::Read) {
    term_.SysopNote("Cannot read the score file " +
                    (loaded.state == FileState::Missing ? absolutePath(DataFilePath(kScoreFileName)) + ": it is missing"
                                                        : loaded.error) +
                    "; the bulletins were not rewritten");
    return;
  }
  table_ = std::move(loaded.table);
  WriteBulletins();
}

void Records::WriteBulletins() {
  if (BulletinEnabled(settings_.asciiBulletinPath)) {
    ClearPromptLine();
    BuildStandingsPage(kAsciiBulletin);
  }
  if (BulletinEnabled(settings_.colorBulletinPath)) BuildStandingsPage(kColorBulletin);
}

void Records::OfferStandings(bool refused, int carrierLost) {
  if (carrierLost > 10) return;
  ClearPromptLine();
  term_.PrintCoded("View The Top 12 Scores? ", 18, refused ? 21 : 3, 12, 0);
  if (term_.WaitValidKey("YN") == "N") return;
  BuildStandingsPage(kStandingsScreen);
  term_.PrintCoded("Press Any Key ", 21, 34, 13, 0);
  term_.WaitKey();
}

// ---- The standings page -----------------------------------------------------

void Records::BuildStandingsPage(int target) {
  const bool colour = target != kAsciiBulletin;
  const auto lines = StandingsLines(champion_, table_, settings_.dates.WeekStart, colour);
  if (target == kStandingsScreen) {
    term_.ClearScreen();
    for (int k = 1; k <= kStandingsLines; ++k) term_.PrintCoded(lines[k - 1], k, 1, 0, 0);
    return;
  }
  if (target != kAsciiBulletin && target != kColorBulletin) return;
  const std::string blanks(27, ' ');
  term_.PrintCoded((colour ? "@X0EWriting VORDA Color Bulletin" : "@X0FWriting VORDA ASCII Bulletin") + blanks,
                   17, 20, 0, 0);
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  const std::string& path = colour ? settings_.colorBulletinPath : settings_.asciiBulletinPath;
  const std::string which = colour ? "colour" : "ASCII";
  // The door's own files: the data files, and the sysop's log in the
  // working directory.
  const std::string own[] = {DataFilePath(kScoreFileName), DataFilePath(kLettersFileName),
                             DataFilePath(kLockFileName), "vorda.log"};
  for (const std::string& file : own) {
    if (sameFile(path, file)) {
      term_.SysopNote("The " + which + " bulletin path " + path + " names the door's own file " +
                      absolutePath(file) + "; the bulletin was not written");
      return;
    }
  }
  std::string error;
  if (!replaceFile(path, content, &error)) term_.SysopNote("Cannot write the " + which + " bulletin " + error);
}

}  // namespace vorda
