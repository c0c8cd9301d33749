#pragma once
// The caller's clock: the time allowance counted in BIOS ticks from the
// kit's start, across midnight, with the time warning, the end of the
// allowance and the inactivity count, and the time field it keeps on the
// status bar.  It decides; the kit acts on what a check finds (the bell and
// the warning to the caller, the way out when the time is up).

#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "terminal/kit_settings.h"
#include "terminal/status_bar.h"

namespace vorda {

// The two forms of the clock check: the time field brought up to date, or
// the whole status bar repainted first.
enum class ClockForm { Refresh, Redraw };

class CallerClock {
 public:
  // A wait with no deadline sleeps until input.
  static constexpr int64_t kNoDeadline = INT64_MAX;
  // The inactivity count runs in counted seconds of 18 ticks.
  static constexpr int kTicksPerCountedSecond = 18;

  // What a check found that the kit must act on.
  enum class Finding { Nothing, TimeWarning, TimeUp };

  CallerClock(Clock& clock, StatusBar& bar, const KitSettings& settings)
      : clock_(clock), bar_(bar), settings_(settings) {}

  // Starts the allowance of the settings' minutes now; until then a check
  // does nothing.
  void Start();

  // The BIOS tick count now.
  uint32_t Bios() { return clock_.biosTicks(); }

  // The check of the pass at `bios`: the time field, and whether the time
  // warning is due (it is then counted as given) or the time is up.
  // Most checks come within one tick of the last (every text of a screen
  // has one): when nothing it looks at has changed, the time field already
  // shows the same and the limits were already acted on, and a repaint of
  // the bar only brings the same field back after it.
  Finding Check(ClockForm form, uint32_t bios) {
    if (noteEnd_ < 0 && SameAsLast(bios)) {
      if (form == ClockForm::Redraw) {
        if (bar_.Shown()) bar_.RedrawWithSameField();
        return Finding::Nothing;
      }
      if (!bar_.Shown() || bar_.TimeFieldInPlace()) return Finding::Nothing;
    }
    return CheckNow(form, bios);
  }
  // Ticks from the pass at `bios` until a check next does something new.
  int64_t NextChange(uint32_t bios);
  // Minutes of the allowance less whole minutes elapsed at `bios`.
  int MinutesLeft(uint32_t bios);

  // The time is up: the way out has begun, and key waits leave at once.
  void MarkExpired() {
    timeExpired_ = true;
    ++changes_;
  }
  bool Expired() const { return timeExpired_; }

  // The sysop's time keys: the limit moved by `ticks`.
  void MoveLimit(int64_t ticks) {
    timeLimit_ += ticks;
    ++changes_;
  }
  // The limit set to `minutes` from `bios` (what a chat gives back).
  void LimitFrom(uint32_t bios, int minutes);

  // While a chat runs the clock is paused: the time field shows the paused
  // text and the sysop's time keys do nothing.
  void SetPaused(bool paused) {
    paused_ = paused;
    ++changes_;
  }
  bool Paused() const { return paused_; }

  void RestartIdleCount() { idleStart_ = Bios() / kTicksPerCountedSecond; }

  // A note on the status bar's bottom row for `ticks` from now: the first
  // check after that redraws the bar, unless something else took the row.
  void ShowNote(std::string_view text, int64_t ticks);
  int64_t IdleStart() const { return idleStart_; }

 private:
  Finding CheckNow(ClockForm form, uint32_t bios);
  int64_t Elapsed(uint32_t bios);
  int64_t SecondsLeftAt(int64_t elapsed) const;
  // The last check was made at `bios` with the limits as they are.
  bool SameAsLast(uint32_t bios) const {
    return lastCheck_.valid && lastCheck_.bios == bios && lastCheck_.changes == changes_ &&
           int64_t(bios) + midnightCorrection_ - startTick_ >= 0;
  }

  Clock& clock_;
  StatusBar& bar_;
  const KitSettings& settings_;

  bool started_ = false;
  bool paused_ = false;
  int64_t startTick_ = 0;
  int64_t timeLimit_ = 0;
  int64_t midnightCorrection_ = 0;
  bool warnedTime_ = false;
  bool timeExpired_ = false;
  int64_t idleStart_ = 0;  // counted seconds
  int64_t noteEnd_ = -1;   // elapsed ticks at which a note ends; -1: none

  // Counts the changes of what a check looks at besides the tick (the
  // start, the limit, the midnight correction, the pause, the warning
  // given, the time expired).
  uint64_t changes_ = 0;
  // What the last check looked at, as it left it: a check that finds all
  // of it unchanged (the same tick, limits and settings, the time field
  // still in place) has nothing to do.
  struct Inputs {
    bool valid = false;
    uint32_t bios = 0;
    uint64_t changes = 0;
  };
  Inputs lastCheck_;
};

}  // namespace vorda
