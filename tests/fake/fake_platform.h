#pragma once
// The fake platform: a clock that moves only when the test (or a wait that
// would block) moves it, keys scripted on the console and on the line, the
// caller's bytes captured, the screen readable.  A whole call runs on it in
// milliseconds.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vorda::fake {

class FakeClock final : public Clock {
 public:
  // Starts at the BIOS count of the given time of day (default 10:00:00).
  explicit FakeClock(uint64_t start = uint64_t(10 * 3600 * kTicksPerSecond)) : now_(start) {}
  uint64_t now() override { return now_; }
  void set(uint64_t tick) { now_ = tick; }
  void advance(uint64_t ticks) { now_ += ticks; }

 private:
  uint64_t now_;
};

class FakeCalendar final : public Calendar {
 public:
  LocalDateTime value{2026, 3, 4, 10, 0, 0};  // a Wednesday
  // When set, the date and time instead of `value` (a clock that moves on).
  std::function<LocalDateTime()> source;
  LocalDateTime now() override { return source ? source() : value; }
};

// Keys become available at a tick of the clock (0: at once).
class FakeConsole final : public Console {
 public:
  explicit FakeConsole(Clock& clock, bool interactive = true) : clock_(clock), interactive_(interactive) {}

  // Ordinary keys: each character of `keys` is one key.
  void type(std::string_view keys, uint64_t atTick = 0);
  // An extended key: character 0 and the scan code (platform/scan_codes.h).
  void extended(unsigned char scan, uint64_t atTick = 0);
  // An Alt chord with the PC scan code (named in platform/scan_codes.h).
  void alt(unsigned char scan, uint64_t atTick = 0);
  void push(ConsoleKey key, uint64_t atTick = 0);

  bool interactive() const override { return interactive_; }
  bool drawsScreen() const override { return drawing; }
  std::optional<ConsoleKey> peekKey() override;
  std::optional<ConsoleKey> readKey() override;
  void present(const VideoBuffer& screen) override;
  void bell() override { ++bells; }
  void runShell() override {
    ++shells;
    atShell = lastPresented;
  }
  void note(std::string_view message) override { notes.emplace_back(message); }

  // The tick of the next key not yet available, or nothing.
  std::optional<uint64_t> nextKeyTick() const;
  bool keyAvailable() const;
  size_t pendingKeys() const { return keys_.size(); }

  // The bottom status row of every screen shown, without its trailing
  // blanks, once for each change.
  std::vector<std::string> bottomRows() const;

  // False for a call without a sysop's screen, which presents nothing.
  bool drawing = true;
  int presents = 0;
  int bells = 0;
  int shells = 0;
  std::vector<std::string> notes;
  VideoBuffer lastPresented;
  // What the sysop saw, in order: each presented screen that differs from
  // the one before it, with the tick it was presented at.
  struct Shown {
    uint64_t tick;
    VideoBuffer screen;
  };
  std::vector<Shown> shown;
  // The screen the last shell started on.
  VideoBuffer atShell;

 private:
  struct Scheduled {
    ConsoleKey key;
    uint64_t at;
  };
  Clock& clock_;
  bool interactive_;
  std::deque<Scheduled> keys_;
};

class FakeLine final : public Line {
 public:
  explicit FakeLine(Clock& clock) : clock_(clock) {}

  // Bytes from the caller, available from a tick on (0: at once).
  void receive(std::string_view bytes, uint64_t atTick = 0);
  // The carrier drops at that tick (0: now).
  void dropCarrier(uint64_t atTick = 0) { carrierDropTick_ = atTick; }

  void send(std::string_view bytes) override;
  // With `holdsBytes` the line holds what sendHeld() gives where it stands,
  // as the door's own lines do, and takes the bytes only at flush() or when
  // let go: what leaves is what the door left in them by then.
  void sendHeld(std::string_view bytes) override;
  void releaseHeld() override;
  void releaseHeldIn(std::string_view buffer) override;
  void flush() override;
  bool charWaiting() override;
  int readChar() override;
  void purge() override;
  bool carrierLost() override;
  void setDtr(bool high) override { dtr.push_back(high); }
  void close() override { ++closes; }
  void setCarrierLossMode() override { ++carrierLossModeSets; }

  std::optional<uint64_t> nextEventTick() const;
  bool byteAvailable() const;

  // Runs at every send and flush, before the bytes are taken: a test's
  // look at the moment the door talks to its caller.
  std::function<void()> watch;

  bool holdsBytes = false;
  std::string written;   // every byte the caller received, in order
  std::string pending;   // sent but not yet flushed
  int writes = 0;        // flushes that wrote something
  int closes = 0;
  int carrierLossModeSets = 0;
  std::vector<bool> dtr;

 private:
  struct Scheduled {
    unsigned char byte;
    uint64_t at;
  };
  struct Held {
    std::string_view bytes;
    size_t at;  // where in `pending` they go
  };
  Clock& clock_;
  std::vector<Held> held_;
  std::deque<Scheduled> input_;
  std::optional<uint64_t> carrierDropTick_;
};

// Returns at once when a key, a byte or a carrier drop is available;
// otherwise moves the clock to the earliest of the deadline and the next
// scripted event.  A wait with neither fails the test instead of hanging.
class FakeWaiter final : public Waiter {
 public:
  FakeWaiter(FakeClock& clock, FakeConsole& console, FakeLine& line)
      : clock_(clock), console_(console), line_(line) {}
  void waitUntil(uint64_t untilTick) override;
  bool terminationRequested() override { return terminateAt && clock_.now() >= *terminateAt; }

  std::optional<uint64_t> terminateAt;  // a SIGTERM arriving at that tick
  int waits = 0;
  // Runs with the ticks a wait moves the clock by: a test whose door races
  // real processes (another node holding the lock) lets real time pass.
  std::function<void(uint64_t ticks)> passing;

 private:
  FakeClock& clock_;
  FakeConsole& console_;
  FakeLine& line_;
};

// A whole fake machine.  `remote` gives the caller a line; otherwise the
// line is the no-line of a local session.
class FakePlatform {
 public:
  explicit FakePlatform(bool remote = false);

  FakeClock clock;
  FakeCalendar calendar;
  FakeConsole console;
  FakeLine fakeLine;
  NoLine noLine;
  FakeWaiter waiter;
  Platform platform;
};

}  // namespace vorda::fake
