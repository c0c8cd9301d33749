#include "records/records.h"

#include <algorithm>

#include "platform/files.h"
#include "records/data_file.h"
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
                    (file.state == FileState::Missing ? DataFilePath(kLettersFileName) + ": it is missing"
                                                      : file.error));
    return false;
  }
  if (!LettersFileComplete(file.content)) {
    term_.SysopNote("The letters file " + DataFilePath(kLettersFileName) +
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
  {
    // Re-read, change and rewrite under the lock, so that a result another
    // node stores at the same moment is kept; the bulletins follow under the
    // same lock, so the last bulletin written shows the newest table.
    FileLock lock(DataFilePath(kLockFileName));
    if (!lock.held()) term_.SysopNote("Cannot lock " + lock.error() + "; going on without the lock");
    const std::string scorePath = DataFilePath(kScoreFileName);
    LoadedScoreTable loaded = LoadScoreTable(scorePath, settings_.dates.WeekStart, settings_.dates.Today);
    if (loaded.state == FileState::Unreadable) {
      term_.SysopNote("Cannot read the score file " + loaded.error +
                      "; it was left untouched and this call's result was not stored");
    } else {
      ApplyTurnResult(loaded.table, {settings_.userName, playerTotal, missedDay, dayFlags, settings_.dates});
      std::string error;
      if (!SaveScoreTable(scorePath, loaded.table, &error))
        term_.SysopNote("Cannot write the score file " + error + "; this call's result was not stored");
      table_ = std::move(loaded.table);
    }
    WriteBulletins();
  }
  OfferStandings(false, 0);
}

void Records::CloseWithoutUpdate() {
  FileLock lock(DataFilePath(kLockFileName));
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
  std::string error;
  if (!replaceFile(path, content, &error))
    term_.SysopNote("Cannot write the " + std::string(colour ? "colour" : "ASCII") + " bulletin " + error);
}

}  // namespace vorda
