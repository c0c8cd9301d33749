// Keys from both sides, and every wait of the kit.
//
// The DOS door waited in polling loops.  Here each wait runs the same
// checks on each pass, but between passes it sleeps in the platform's
// Waiter until the next moment at which something can change what the
// wait does: a key or a byte, the carrier, a termination signal, the next
// minute on the status bar, the inactivity warning or hang-up, the time
// limit, the end of a pause.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "terminal/terminal.h"
#include "terminal/text_helpers.h"

namespace vorda {

namespace {

// Input set aside while a pause or a tick wait runs: a flood from the
// caller beyond this is lost, as a full receive buffer would lose it.
constexpr size_t kLineAsideMost = 4096;
constexpr size_t kConsoleAsideMost = 256;

constexpr int kTicksPerCountedSecond = CallerClock::kTicksPerCountedSecond;

}  // namespace

// ---- The two sources ------------------------------------------------------

std::optional<ConsoleKey> Terminal::PeekConsoleKey() {
  if (!consoleAside_.empty()) return consoleAside_.front();
  return platform_.console.peekKey();
}

std::optional<ConsoleKey> Terminal::ReadConsoleKey() {
  if (!consoleAside_.empty()) {
    ConsoleKey key = std::move(consoleAside_.front());
    consoleAside_.pop_front();
    return key;
  }
  return platform_.console.readKey();
}

void Terminal::TakeLineBytes(bool all) {
  if (!lineInUse_) return;
  const uint64_t now = platform_.clock.now();
  callerKeys_.expire(now, lineAside_);
  while ((all || lineAside_.empty()) && platform_.line.charWaiting()) {
    const int c = platform_.line.readChar();
    if (c < 0) break;
    callerKeys_.feed(uint8_t(c), now, lineAside_);
    if (lineAside_.size() > kLineAsideMost) lineAside_.resize(kLineAsideMost);
  }
}

bool Terminal::LineCharWaiting() {
  TakeLineBytes(false);
  return !lineAside_.empty();
}

int Terminal::ReadLineChar() {
  TakeLineBytes(false);
  if (lineAside_.empty()) return -1;
  const int c = static_cast<unsigned char>(lineAside_.front());
  lineAside_.erase(0, 1);
  return c;
}

void Terminal::SetInputAside(bool consoleToo) {
  TakeLineBytes(true);
  if (consoleToo) {
    while (auto key = platform_.console.readKey())
      if (consoleAside_.size() < kConsoleAsideMost) consoleAside_.push_back(std::move(*key));
  }
}

// ---- Sleeping -------------------------------------------------------------

void Terminal::Sleep(int64_t ticks) {
  // The wait is counted from the reading the pass's checks were made at
  // (`ticks` is from it), before Flush() ends the pass.
  const uint64_t now = platform_.clock.now();
  Flush();
  // An ESC from the caller is told from the start of a sequence in time.
  if (const std::optional<uint64_t> due = callerKeys_.deadline())
    ticks = std::min<int64_t>(ticks, *due > now ? int64_t(*due - now) : 1);
  if (ticks == kNoDeadline)
    platform_.waiter.waitUntil(Waiter::kForever);
  else
    platform_.waiter.waitUntil(now + uint64_t(std::max<int64_t>(ticks, 1)));
  // The pass that follows the wake-up reads the clock once.
  platform_.clock.beginPass();
}

bool Terminal::TerminationCutsShort() {
  if (!platform_.waiter.terminationRequested()) return false;
  if (leaving_) return true;
  CarrierLossExit();
}

bool Terminal::LineGone() {
  if (platform_.waiter.terminationRequested()) return true;
  return settings_.watchCarrier && lineInUse_ && platform_.line.carrierLost();
}

bool Terminal::LineGoneCutsShort() {
  if (!LineGone()) return false;
  if (leaving_) return true;
  CarrierLossExit();
}

void Terminal::EndOnTermination() {
  if (platform_.waiter.terminationRequested()) CarrierLossExit();
}

void Terminal::EndIfLineGone() {
  if (LineGone()) CarrierLossExit();
}

void Terminal::EndIfTimeExpired() {
  if (clock_.Expired()) LeaveDoor();
}

// ---- Keys -----------------------------------------------------------------

std::string Terminal::PollKey() {
  ClockCheck(ClockForm::Refresh);
  if (auto key = ReadConsoleKey()) return key->text;
  // The caller's next key, taken through the filter once; a byte the filter
  // passes as it is needs no more than that.
  if (lineAside_.empty() && lineInUse_ && platform_.line.charWaiting()) {
    const int c = platform_.line.readChar();
    if (c >= 0 && callerKeys_.PassesAsItIs(uint8_t(c))) return std::string(1, char(c));
    if (c >= 0) callerKeys_.feed(uint8_t(c), platform_.clock.now(), lineAside_);
  }
  TakeLineBytes(false);
  if (lineAside_.empty()) return {};
  std::string key(1, lineAside_.front());
  lineAside_.erase(0, 1);
  return key;
}

int Terminal::KeyReady() {
  ConsolePoll();
  const bool remote = LineCharWaiting();
  const bool local = PeekConsoleKey().has_value();
  return local || remote ? 1 : 0;
}

int Terminal::WaitForKey() {
  SendGathered();
  clock_.RestartIdleCount();
  bool warned = false;
  const int64_t limit = settings_.inactivityLimit;
  for (;;) {
    EndOnTermination();
    EndIfTimeExpired();
    if (int r = KeyReady()) return r;

    // The time slice goes away here: until a key, the carrier, the next
    // change of the clock check, or the inactivity warning or hang-up.
    {
      const uint32_t bios = clock_.Bios();
      const int64_t idleStart = clock_.IdleStart();
      int64_t ticks = bios;
      if (ticks / kTicksPerCountedSecond < idleStart) ticks += Clock::kTicksPerDay;
      auto untilCounted = [&](int64_t counted) { return counted * kTicksPerCountedSecond - ticks; };
      int64_t next = std::min(clock_.NextChange(bios), untilCounted(idleStart + limit + 1));
      if (!warned) next = std::min(next, untilCounted(idleStart + limit - 29));
      if (next > 0) Sleep(next);
    }

    EndOnTermination();
    ConsolePoll();
    const uint32_t bios = clock_.Bios();
    int64_t now = bios / kTicksPerCountedSecond;
    ClockCheckAt(ClockForm::Refresh, bios);
    const int64_t idleStart = clock_.IdleStart();
    if (now < idleStart) now = (int64_t(bios) + Clock::kTicksPerDay) / kTicksPerCountedSecond;
    if (now - idleStart > limit - 30 && !warned) {
      RingBell();
      SendLine(settings_.inactivityWarning);
      warned = true;
    }
    if (now - idleStart > limit) {
      leaving_ = true;
      SendLine(settings_.inactivityHangUp);
      WaitTicks(54);
      HangUp();
      LeaveDoor();
    }
  }
}

std::string Terminal::WaitKey() {
  ClockCheck(ClockForm::Refresh);
  for (;;) {
    WaitForKey();
    std::string key = PollKey();
    if (!key.empty()) return key;
  }
}

void Terminal::FlushInput() {
  lineAside_.clear();
  callerKeys_.clear();
  if (lineInUse_) platform_.line.purge();
  consoleAside_.clear();
  while (platform_.console.readKey()) {
  }
}

std::string Terminal::WaitValidKey(std::string_view valid) {
  // The answer to the last key leaves before anything else is done.
  SendGathered();
  for (;;) {
    // A caller who has gone ends the call here as in every other wait: the
    // node is not kept waiting for the time allowance to run out.  The
    // sysop's Alt keys work here too (Alt-X at the main menu ends a call).
    EndIfLineGone();
    console_.SysopCommands();
    std::string key = PollKey();
    for (char& c : key) c = upperAscii(c);
    EndIfTimeExpired();
    if (!key.empty()) {
      if (key.size() == 1) {
        for (const char v : valid)
          if (v == key[0]) return key;
      } else if (valid.find(key) != std::string_view::npos) {
        return key;
      }
      continue;  // ignored; the next key is looked at at once
    }
    // Inactivity is not watched on this prompt.
    Sleep(clock_.NextChange(clock_.Bios()));
  }
}

// ---- Pauses ---------------------------------------------------------------

void Terminal::Pause(int seconds) { PauseFor(seconds, true); }

void Terminal::PauseBeforeStoring(int seconds) { PauseFor(seconds, false); }

void Terminal::PauseFor(int seconds, bool lineEndsCall) {
  Flush();
  if (seconds <= 0) return;
  const uint64_t end = platform_.clock.now() + uint64_t(std::llround(seconds * Clock::kTicksPerSecond));
  for (;;) {
    if (lineEndsCall ? LineGoneCutsShort() : LineGone()) return;
    if (PeekConsoleKey()) return;
    const uint64_t now = platform_.clock.now();
    if (now >= end) return;
    SetInputAside(false);
    Sleep(int64_t(end - now));
  }
}

bool Terminal::WaitUntil(const std::function<bool()>& ready, int64_t ticks, bool lineEndsCall) {
  Flush();
  const uint64_t end = platform_.clock.now() + uint64_t(std::max<int64_t>(ticks, 0));
  // What is waited for gives no sign when it changes: it is asked again
  // after one tick, then less often, at most every four (about 0.2 s).
  int64_t period = 1;
  for (;;) {
    if (ready()) return true;
    const uint64_t now = platform_.clock.now();
    if (now >= end) return false;
    if (lineEndsCall && LineGoneCutsShort()) return false;
    SetInputAside(true);
    Sleep(std::min<int64_t>(period, int64_t(end - now)));
    period = std::min<int64_t>(period * 2, 4);
  }
}

void Terminal::WaitTicks(int n) { TickWait(n, true); }

void Terminal::TickWait(int n, bool watchLine) {
  const int64_t count = n < 0 ? -int64_t(n) : int64_t(n);
  const uint64_t end = platform_.clock.now() + uint64_t(count);
  for (;;) {
    const uint64_t now = platform_.clock.now();
    if (now >= end) return;
    if (watchLine ? LineGoneCutsShort() : TerminationCutsShort()) return;
    SetInputAside(true);
    Sleep(int64_t(end - now));
  }
}

}  // namespace vorda
