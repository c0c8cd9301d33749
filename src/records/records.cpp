#include "records/records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "platform/files.h"
#include "records/data_file.h"
#include "records/game_directory.h"
#include "records/letters.h"
#include "records/maintenance.h"
#include "records/score_update.h"
#include "records/standings.h"
#include "terminal/text_helpers.h"

namespace vorda {

// The table holds nothing true until EnsureCurrentWeek has read the score
// file (until then nothing shows it or writes it), so nothing is made of it
// here.
Records::Records(Terminal& terminal, RecordsSettings settings)
    : term_(terminal), settings_(std::move(settings)) {
  pageWeekStart_ = settings_.dates.WeekStart;
}

void Records::TakeTable(ScoreTable table) {
  standingsScreen_.Forget();
  table_ = std::move(table);
  forgetTableBytes();
  // A table of another week (another node has begun a new one since this
  // call loaded its own) brings its own champion and week to the page.
  if (std::floor(table_.rows[1].WeekOf) != std::floor(pageWeekStart_)) {
    champion_ = table_.rows[1];
    pageWeekStart_ = table_.rows[1].WeekOf;
  }
}

void Records::Show(const Shown& shown) {
  for (const auto& step : shown) step();
}

std::string Records::DataFilePath(std::string_view name) const { return DataPath(settings_.dataDir, name); }

int Records::FindPlayerRow() const {
  if (!tableMade_)
    return rowGiven_ ? FindPlayerRowInFile(tableBytes_, settings_.userName, &rowGiven_->second, rowGiven_->first)
                     : FindPlayerRowInFile(tableBytes_, settings_.userName);
  return vorda::FindPlayerRow(table_, settings_.userName);
}

PlayerRecord Records::Row(int r) const {
  if (tableMade_) return table_.rows.at(size_t(r));
  if (rowGiven_ && rowGiven_->first == r) return rowGiven_->second;
  return DecodeScoreRow(tableBytes_, r, settings_.dates.WeekStart, settings_.dates.Today);
}

void Records::SetRow(int r, const PlayerRecord& row) {
  standingsScreen_.Forget();
  if (tableMade_) {
    table_.rows.at(size_t(r)) = row;
    return;
  }
  if (r < 1 || r > ScoreTable::kRows) throw std::out_of_range("score table row " + std::to_string(r));
  rowGiven_.emplace(r, row);
}

void Records::forgetTableBytes() {
  tableMade_ = true;
  std::string().swap(tableBytes_);  // its memory given back, for what the call makes next
  rowGiven_.reset();
}

ScoreTable& Records::madeTable() {
  if (!tableMade_) {
    table_ = DecodeScoreTable(tableBytes_, settings_.dates.WeekStart, settings_.dates.Today);
    if (rowGiven_) table_.rows[size_t(rowGiven_->first)] = std::move(rowGiven_->second);
    forgetTableBytes();
  }
  return table_;
}

bool Records::AwaitLock(FileLock& lock, double seconds, bool lineEndsCall) {
  if (lock.held() || !lock.busy()) return lock.held();
  const auto ticks = int64_t(std::llround(seconds * Clock::kTicksPerSecond));
  term_.WaitUntil([&lock] { return lock.TryAgain() || !lock.busy(); }, ticks, lineEndsCall);
  return lock.held();
}

void Records::ClearPromptLine() {
  term_.PrintCoded(Blanks(74), 18, 3, PcColor::White, PcColor::Black);
}

// ---- The week's files -------------------------------------------------------

bool Records::EnsureCurrentWeek() {
  MaintenanceHooks hooks;
  hooks.drawTitle = [this] { DrawMaintenanceTitle(); };
  hooks.dayDrawn = [this](int day) { ShowLettersProgress(day); };
  hooks.note = [this](std::string_view message) { term_.SysopNote(message); };
  hooks.now = [this] { return ComputeCallDates(term_.platform().calendar.now()); };
  for (const std::string* bulletin : {&settings_.asciiBulletinPath, &settings_.colorBulletinPath})
    if (BulletinEnabled(*bulletin)) hooks.bulletins.push_back(*bulletin);
  // Nothing is stored yet: a line gone while the node waits ends the call.
  hooks.awaitLock = [this](FileLock& lock) { return AwaitLock(lock, kStartLockSeconds, true); };
  // A league's letters are those of the week the lock finds.
  UniformDraw weekDraw;
  if (settings_.weekDraw) {
    hooks.now = [this, &weekDraw] {
      const CallDates now = ComputeCallDates(term_.platform().calendar.now());
      weekDraw = settings_.weekDraw(now.WeekStart);
      return now;
    };
    hooks.draw = [&weekDraw] { return weekDraw(); };
  }
  WeekFiles files = EnsureCurrentWeekFiles(settings_.dataDir, settings_.dates, settings_.WildcardCount, hooks);
  if (!files.ok) return false;
  settings_.dates = files.dates;
  standingsScreen_.Forget();
  pageWeekStart_ = settings_.dates.WeekStart;
  // The table is made when it is first used: the first screen needs only
  // the champion's row and the caller's.
  tableBytes_ = std::move(files.score);
  tableMade_ = false;
  rowGiven_.reset();
  champion_ = DecodeScoreRow(tableBytes_, 1, settings_.dates.WeekStart, settings_.dates.Today);
  // The letters as found under the lock, already checked: the call deals
  // from them without reading the file again.
  weekLettersFile_ = std::move(files.letters);
  weekLetters_ = LettersFileLines(weekLettersFile_);
  lettersLoaded_ = true;
  return true;
}

void Records::ShowLettersProgress(int day) {
  term_.PrintCoded("Generating letters for Day " + std::to_string(day), 17, 22,
                   PcColor::LightRed, PcColor::Black);
}

bool Records::GenerateWeekLetters() {
  std::string error;
  const bool written = WriteWeekLetters(
      DataFilePath(kLettersFileName), settings_.WildcardCount,
      settings_.weekDraw ? settings_.weekDraw(settings_.dates.WeekStart) : SeededDraw(settings_.dates.Today),
      [this](int day) { ShowLettersProgress(day); },
      &error);
  if (!written) term_.SysopNote("Cannot write the letters file " + error);
  return written;
}

bool Records::LoadWeekLetters() {
  if (lettersLoaded_) return true;
  const DataFile file = ReadLettersFile(DataFilePath(kLettersFileName));
  if (file.state != FileState::Read) {
    term_.SysopNote("Cannot read the letters file " +
                    (file.state == FileState::Missing ? absolutePath(DataFilePath(kLettersFileName)) + ": it is missing"
                                                      : file.error));
    return false;
  }
  if (const std::string fault = LettersFileFault(file.content); !fault.empty()) {
    term_.SysopNote("The letters file " + absolutePath(DataFilePath(kLettersFileName)) + " is damaged: " + fault);
    return false;
  }
  weekLettersFile_ = file.content;
  weekLetters_ = LettersFileLines(weekLettersFile_);
  return true;
}

std::string Records::GameDeal(int weekday, int game) const {
  if (weekday < 1 || weekday > 7 || game < 1 || game > std::min(settings_.GamesPerDay, kMaxGames)) return {};
  return DealOf(weekLetters_[weekday], game);
}

// ---- The end of a turn ------------------------------------------------------

Records::Stored Records::UpdateScores(const TurnResult& result) {
  ClearPromptLine();
  term_.PrintCoded("Updating Score Files...  ", 18, 3, PcColor::Green, PcColor::Black);
  // The game is finished: a caller who hangs up now still has it stored.
  term_.PauseBeforeStoring(3);
  // Re-read, change and rewrite under the lock, so that a result another
  // node stores at the same moment is kept; the bulletins follow under the
  // same lock, so the last bulletin written shows the newest table.  What
  // the caller is shown and the sysop told meanwhile waits until the lock
  // is released: a node waiting for the lock never waits for this caller.
  Shown shown;
  const auto note = [&](std::string_view message) {
    shown.emplace_back([this, m = std::string(message)] { term_.SysopNote(m); });
  };
  Stored outcome = Stored::No;
  {
    FileLock lock(DataFilePath(kLockFileName));
    // A caller who hangs up while the node waits still has the turn stored
    // once the lock is granted.
    if (!AwaitLock(lock, kStoreLockSeconds, false)) {
      // Two hosts writing at once are what the lock keeps apart: nothing is
      // written without it, the bulletins neither.
      note(LockNotGranted(lock, kStoreLockSeconds) + "; this call's result was not stored");
      Show(shown);
      return Stored::No;
    }
    const std::string scorePath = DataFilePath(kScoreFileName);
    // The score file read once: as found, or as rewritten after a mend.
    DataFile file = ReadScoreFile(scorePath);
    const ScoreFileRepair repair = MendDamagedScoreFile(scorePath, file, settings_.dates, note);
    if (repair == ScoreFileRepair::Mended) file = ReadScoreFile(scorePath);
    LoadedScoreTable loaded;
    if (repair == ScoreFileRepair::Failed) {
      note("This call's result was not stored");
    } else if (loaded = TakeScoreTable(std::move(file), settings_.dates.WeekStart, settings_.dates.Today);
               loaded.state == FileState::Unreadable) {
      note("Cannot read the score file " + loaded.error +
           "; it was left untouched and this call's result was not stored");
    } else if (std::floor(loaded.table.rows[1].WeekOf) != std::floor(settings_.dates.WeekStart)) {
      // Another node has begun a new week since this turn began: the result
      // belongs to the week that ended, and never enters the new one.  The
      // standings from here on are the new week's.
      outcome = Stored::WeekEnded;
      const int64_t total = int64_t(result.found.points) + result.callPoints;
      note("A result of " + std::to_string(total) + " points for the week of " +
           DateText(settings_.dates.WeekStart) + " was not stored: the week of " +
           DateText(loaded.table.rows[1].WeekOf) + " had begun");
      TakeTable(std::move(loaded.table));
    } else if (CreditedDayTakenMeanwhile(loaded.table, result)) {
      // The same caller played the same day's turn on another node, which
      // stored it first: one turn a day, so this one is not stored.
      note("A result of " + std::to_string(result.callPoints) + " points of " + result.userName +
           " was not stored: another node stored this caller's turn for the same day meanwhile");
      TakeTable(std::move(loaded.table));
    } else {
      // What the standings show when the result cannot be stored: the file
      // as it is, without a result that is nowhere but in memory.
      ScoreTable asFound = loaded.table;
      ApplyTurnResult(loaded.table, result);
      std::string error;
      const bool stored = SaveScoreTable(scorePath, loaded.table, &error);
      if (stored) outcome = Stored::Yes;
      else note("Cannot write the score file " + error + "; this call's result was not stored");
      standingsScreen_.Forget();
      table_ = stored ? std::move(loaded.table) : std::move(asFound);
      forgetTableBytes();
    }
    WriteBulletins(shown);
  }
  Show(shown);
  if (outcome == Stored::Yes && settings_.turnStored) settings_.turnStored();
  return outcome;
}

void Records::TellNotStored(Stored outcome) {
  if (outcome == Stored::Yes) return;
  ClearPromptLine();
  term_.PrintCoded(std::string(outcome == Stored::WeekEnded ? kWeekEndedDuringTurn : kScoreNotSaved), 18, 3,
                   PcColor::LightRed, PcColor::Black);
  term_.Pause(3);
}

void Records::CloseWithoutUpdate() {
  // Nothing of this call is stored; the bulletins show the score file as it
  // is now, with the results other nodes stored during the call.
  Shown shown;
  {
    // The line is gone and nothing waits on the bulletins: a lock another
    // holder keeps is waited for only briefly.
    FileLock lock(DataFilePath(kLockFileName));
    if (!AwaitLock(lock, kLostLineLockSeconds, false)) {
      term_.SysopNote(LockNotGranted(lock, kLostLineLockSeconds) + "; the bulletins were not rewritten");
      return;
    }
    LoadedScoreTable loaded = LoadScoreTable(DataFilePath(kScoreFileName), settings_.dates.WeekStart,
                                             settings_.dates.Today);
    if (loaded.state == FileState::Read) {
      TakeTable(std::move(loaded.table));
      WriteBulletins(shown);
    } else {
      const std::string why = loaded.state == FileState::Missing
                                  ? absolutePath(DataFilePath(kScoreFileName)) + ": it is missing"
                                  : loaded.error;
      shown.emplace_back([this, why] {
        term_.SysopNote("Cannot read the score file " + why + "; the bulletins were not rewritten");
      });
    }
  }
  Show(shown);
}

void Records::WriteBulletins(Shown& shown) {
  if (BulletinEnabled(settings_.asciiBulletinPath)) {
    shown.emplace_back([this] { ClearPromptLine(); });
    BuildStandingsPage(StandingsTarget::AsciiBulletin, shown);
  }
  if (BulletinEnabled(settings_.colorBulletinPath)) BuildStandingsPage(StandingsTarget::ColorBulletin, shown);
}

void Records::OfferStandings(bool refused, CarrierLoss carrierLost) {
  if (CallerGone(carrierLost)) return;
  ClearPromptLine();
  term_.PrintCoded("View The Top 12 Scores? ", 18, refused ? 21 : 3, PcColor::LightRed, PcColor::Black);
  if (term_.WaitValidKey("YN") == "N") return;
  BuildStandingsPage(StandingsTarget::Screen);
  term_.PrintCoded("Press Any Key ", 21, 34, PcColor::LightMagenta, PcColor::Black);
  term_.WaitKey();
}

// ---- The standings page -----------------------------------------------------

void Records::BuildStandingsPage(StandingsTarget target) {
  if (target == StandingsTarget::Screen) {
    ShowStandings();
    return;
  }
  Shown shown;
  BuildStandingsPage(target, shown);
  Show(shown);
}

// The page is made only when the screen's bytes are: while the table, the
// champion and the week stay as they were, it would come out the same.
void Records::ShowStandings() {
  term_.ClearScreen();
  std::optional<StandingsPage> page;
  term_.PrintCodedScreen(standingsScreen_, [&] {
    // The page shows eleven rows: a call that only looks at it takes them
    // as they stand, without making the table of all 75.
    page.emplace(champion_, [this](int r) { return Row(r); }, pageWeekStart_, true);
    std::array<CodedText, kStandingsLines> lines;
    for (int k = 1; k <= kStandingsLines; ++k)
      lines[size_t(k - 1)] = {page->line(k - 1), k, 1, PcColor::Black, PcColor::Black};
    return lines;
  });
}

void Records::BuildStandingsPage(StandingsTarget target, Shown& shown) {
  const bool colour = target != StandingsTarget::AsciiBulletin;
  StandingsPage page(champion_, madeTable(), pageWeekStart_, colour);
  const std::string status =
      (colour ? "@X0EWriting VORDA Color Bulletin" : "@X0FWriting VORDA ASCII Bulletin") + std::string(27, ' ');
  shown.emplace_back([this, status] { term_.PrintCoded(status, 17, 20, PcColor::Black, PcColor::Black); });
  auto note = [&](std::string message) { shown.emplace_back([this, message] { term_.SysopNote(message); }); };
  const std::string& content = page.text();
  const std::string& path = colour ? settings_.colorBulletinPath : settings_.asciiBulletinPath;
  const std::string which = colour ? "colour" : "ASCII";
  // The door's own files: the data files, and the sysop's log in the
  // working directory.
  const std::string own[] = {DataFilePath(kScoreFileName), DataFilePath(kLettersFileName),
                             DataFilePath(kLockFileName), "vorda.log"};
  for (const std::string& file : own) {
    if (sameFile(path, file)) {
      note("The " + which + " bulletin path " + path + " names the door's own file " + absolutePath(file) +
           "; the bulletin was not written");
      return;
    }
  }
  // A bulletin that already reads so is left as it is: a call that changed
  // nothing writes nothing.
  if (fileHolds(path, content)) return;
  std::string error;
  if (!replaceFile(path, content, &error)) note("Cannot write the " + which + " bulletin " + error);
}

}  // namespace vorda
