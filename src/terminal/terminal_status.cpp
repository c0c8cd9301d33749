// The caller's clock and the status bar.  The bar belongs to the sysop's
// screen only: it is written straight into the video buffer, outside the
// emulator's scrolling window, and never sent to the caller.

#include <algorithm>
#include <string>

#include "terminal/terminal.h"
#include "terminal/text_helpers.h"

namespace vorda {

namespace {

// The kit counts a day as 1573032 ticks when the BIOS count wraps, as the
// DOS door did (the count itself wraps after 1573040).
constexpr int64_t kCorrectionPerDay = 1573032;

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Seconds for a number of ticks: ticks x 10 / 182, to the nearest integer
// (no value lies halfway).
int64_t secondsFor(int64_t ticks) { return floorDiv(10 * ticks + 91, 182); }

// The most ticks left at which secondsFor(ticks) <= seconds.
int64_t mostTicksFor(int64_t seconds) { return floorDiv(182 * seconds + 90, 10); }

}  // namespace

uint32_t Terminal::Bios() { return platform_.clock.biosTicks(); }

int64_t Terminal::Elapsed(uint32_t bios) {
  int64_t elapsed = int64_t(bios) + midnightCorrection_ - startTick_;
  if (elapsed < 0) {
    // The BIOS count wrapped at midnight: one correction per wrap.
    midnightCorrection_ += kCorrectionPerDay;
    elapsed = int64_t(bios) + midnightCorrection_ - startTick_;
  }
  return elapsed;
}

int64_t Terminal::SecondsLeftAt(int64_t elapsed) const { return secondsFor(timeLimit_ - elapsed); }

void Terminal::StatusWrite(int row, int col, std::string_view text) {
  if (row < 1 || row > VideoBuffer::kRows || col < 1 || col > VideoBuffer::kCols) return;
  video_.write(row, col, text, StatusAttribute());
}

// The field is written again only when what it shows would change: its
// text, or the cells that hold it (a status message, a redrawn bar).
void Terminal::WriteTimeField(int64_t secondsLeft) {
  const bool minutes = settings_.number(9) == 1;
  const int64_t shown = minutes ? secondsLeft / 60 + 1 : 0;
  if (!timeField_.empty() && minutes == timeFieldMinutes_ && shown == timeFieldShown_) {
    if (video_.bottomRowWrites() == timeFieldWrites_) return;
    if (video_.holds(25, 72, timeField_, StatusAttribute())) {
      timeFieldWrites_ = video_.bottomRowWrites();
      return;
    }
  }
  timeField_ = minutes ? SignedText(shown) + settings_.text(37) : settings_.text(25);
  timeFieldMinutes_ = minutes;
  timeFieldShown_ = shown;
  StatusWrite(25, 72, timeField_);
  timeFieldWrites_ = video_.bottomRowWrites();
}

void Terminal::RedrawStatusBar() {
  const int first = std::max(lastTextRow_ + 1, 1);
  if (first <= VideoBuffer::kRows)
    video_.fill(first, 1, VideoBuffer::kRows, VideoBuffer::kCols, Cell{' ', StatusAttribute()});
  StatusWrite(25, 2, settings_.text(30));
  StatusWrite(25, settings_.number(18), localOnly_ ? settings_.text(36) : settings_.text(32));
  if (lastTextRow_ < 24) StatusWrite(24, 1, settings_.text(24));
}

void Terminal::ClockCheck(int form) { ClockCheckAt(form, Bios()); }

bool Terminal::ClockUnchangedAt(uint32_t bios) const {
  const ClockInputs& last = lastClockCheck_;
  const auto& n = settings_.numbers;
  return last.valid && last.bios == bios && last.startTick == startTick_ && last.timeLimit == timeLimit_ &&
         last.midnightCorrection == midnightCorrection_ && last.statusBar == n[17] && last.minutesShown == n[9] &&
         last.warnAt == n[13] && last.warned == warnedTime_ && last.expired == timeExpired_ &&
         int64_t(bios) + midnightCorrection_ - startTick_ >= 0 &&
         (n[17] != 1 || (!timeField_.empty() && video_.bottomRowWrites() == timeFieldWrites_));
}

void Terminal::ClockCheckAt(int form, uint32_t bios) {
  if (!started_) return;
  // Most checks come within one tick of the last (every text of a screen
  // has one): when nothing it looks at has changed, the time field already
  // shows the same and the limits were already acted on.
  if (form == 0 && ClockUnchangedAt(bios)) return;
  lastClockCheck_.valid = false;
  if (form == 1) {
    if (settings_.number(17) != 1) return;
    RedrawStatusBar();
  }
  const int64_t secondsLeft = SecondsLeftAt(Elapsed(bios));
  if (settings_.number(17) == 1) WriteTimeField(secondsLeft);
  // The time runs out once; after that the door is already on its way out
  // and the session's ending must be able to send its texts.
  if (secondsLeft < -1 && !timeExpired_) TimeExpired();
  const int warnAt = settings_.number(13);
  if (warnAt > secondsLeft && !warnedTime_ && warnAt > 0) {
    warnedTime_ = true;
    RingBell();
    SendTextNoClock("\r\n" + settings_.text(29) + "\r\n");
  }
  const auto& n = settings_.numbers;
  lastClockCheck_ = {true, bios, startTick_, timeLimit_, midnightCorrection_, n[17], n[9], n[13], warnedTime_, timeExpired_};
}

int64_t Terminal::NextClockChange(uint32_t bios) {
  if (!started_) return kNoDeadline;
  const int64_t ticksLeft = timeLimit_ - Elapsed(bios);
  const int64_t secondsLeft = secondsFor(ticksLeft);
  int64_t next = kNoDeadline;
  auto when = [&](int64_t seconds) {
    if (secondsLeft > seconds) next = std::min(next, ticksLeft - mostTicksFor(seconds));
  };
  if (!timeExpired_) when(-2);
  // The field shows secondsLeft div 60 + 1, which stays 1 from 59 seconds
  // down to the end.
  if (settings_.number(17) == 1 && settings_.number(9) == 1 && secondsLeft >= 60)
    when(secondsLeft / 60 * 60 - 1);
  const int warnAt = settings_.number(13);
  if (warnAt > 0 && !warnedTime_) when(warnAt - 1);
  return next;
}

void Terminal::StatusMessage(std::string_view text) {
  video_.fill(25, 1, 25, VideoBuffer::kCols, Cell{' ', StatusAttribute()});
  const int col = (VideoBuffer::kCols - int(text.size())) / 2;
  StatusWrite(25, std::max(col, 1), text);
}

int Terminal::MinutesLeft() {
  ClockCheck(0);
  return int(minutes_ - Elapsed(Bios()) / Clock::kTicksPerMinute);
}

void Terminal::TimeExpired() {
  timeExpired_ = true;
  leaving_ = true;
  StatusWrite(lastTextRow_ + 1, 70, settings_.text(18));
  RingBell();
  SendTextNoClock(settings_.text(19));
  HangUp();
  LeaveDoor();
}

}  // namespace vorda
