// The caller's clock.

#include "terminal/caller_clock.h"

#include <algorithm>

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

void CallerClock::Start() {
  startTick_ = Bios();
  timeLimit_ = int64_t(settings_.minutesLeft) * Clock::kTicksPerMinute - 18;
  paused_ = false;
  midnightCorrection_ = 0;
  warnedTime_ = false;
  timeExpired_ = false;
  ++changes_;
  lastCheck_.valid = false;
  started_ = true;
}

int64_t CallerClock::Elapsed(uint32_t bios) {
  int64_t elapsed = int64_t(bios) + midnightCorrection_ - startTick_;
  if (elapsed < 0) {
    // The BIOS count wrapped at midnight: one correction per wrap.
    midnightCorrection_ += kCorrectionPerDay;
    ++changes_;
    elapsed = int64_t(bios) + midnightCorrection_ - startTick_;
  }
  return elapsed;
}

int64_t CallerClock::SecondsLeftAt(int64_t elapsed) const { return secondsFor(timeLimit_ - elapsed); }

CallerClock::Finding CallerClock::CheckNow(ClockForm form, uint32_t bios) {
  if (!started_) return Finding::Nothing;
  if (noteEnd_ >= 0 && (form == ClockForm::Redraw || !bar_.NoteShown() || Elapsed(bios) >= noteEnd_)) {
    // The note's time is over (or the bar is repainted anyway).
    noteEnd_ = -1;
    if (bar_.NoteShown()) form = ClockForm::Redraw;
  }
  if (form == ClockForm::Refresh && SameAsLast(bios) && (!bar_.Shown() || bar_.TimeFieldInPlace()))
    return Finding::Nothing;
  lastCheck_.valid = false;
  if (form == ClockForm::Redraw) {
    if (!bar_.Shown()) return Finding::Nothing;
    bar_.Redraw();
  }
  const int64_t secondsLeft = SecondsLeftAt(Elapsed(bios));
  if (bar_.Shown()) bar_.WriteTimeField(secondsLeft, paused_);
  // The time runs out once; after that the door is already on its way out
  // and the session's ending must be able to send its texts.
  if (secondsLeft < -1 && !timeExpired_) return Finding::TimeUp;
  const int warnAt = settings_.lowTimeWarningSeconds;
  const bool warnNow = warnAt > secondsLeft && !warnedTime_ && warnAt > 0;
  if (warnNow) {
    warnedTime_ = true;
    ++changes_;
  }
  lastCheck_ = {true, bios, changes_};
  return warnNow ? Finding::TimeWarning : Finding::Nothing;
}

int64_t CallerClock::NextChange(uint32_t bios) {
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
  if (bar_.Shown() && !paused_ && secondsLeft >= 60)
    when(secondsLeft / 60 * 60 - 1);
  const int warnAt = settings_.lowTimeWarningSeconds;
  if (warnAt > 0 && !warnedTime_) when(warnAt - 1);
  if (noteEnd_ >= 0 && bar_.NoteShown()) next = std::min(next, std::max<int64_t>(noteEnd_ - Elapsed(bios), 1));
  return next;
}

int CallerClock::MinutesLeft(uint32_t bios) { return int(settings_.minutesLeft - Elapsed(bios) / Clock::kTicksPerMinute); }

void CallerClock::ShowNote(std::string_view text, int64_t ticks) {
  if (!started_) return;
  bar_.Note(text);
  if (bar_.NoteShown()) noteEnd_ = Elapsed(Bios()) + std::max<int64_t>(ticks, 1);
}

void CallerClock::LimitFrom(uint32_t bios, int minutes) {
  timeLimit_ = Elapsed(bios) + int64_t(minutes) * Clock::kTicksPerMinute;
  ++changes_;
}

}  // namespace vorda
