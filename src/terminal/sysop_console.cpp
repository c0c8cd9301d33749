// The sysop's console commands.

#include "terminal/sysop_console.h"

#include <string>

#include "terminal/terminal.h"

namespace vorda {

namespace {

constexpr unsigned char kAltR = 19;
constexpr unsigned char kAltH = 35;
constexpr unsigned char kAltJ = 36;
constexpr unsigned char kAltX = 45;
constexpr unsigned char kAltC = 46;
constexpr unsigned char kAltMinus = 130;
constexpr unsigned char kAltEquals = 131;

// The sysop's time keys move the limit by 60 ticks (about 3.3 seconds).
constexpr int64_t kTimeKeyTicks = 60;

// The chat's line is as wide as the screen less one column.
constexpr size_t kChatWidth = 79;

}  // namespace

void SysopConsole::ConsolePoll() {
  bool lost = false;
  if (kit_.settings_.watchCarrier && kit_.lineInUse_) lost = kit_.platform_.line.carrierLost();
  SysopCommands();
  if (lost) kit_.CarrierLossExit();
}

void SysopConsole::SysopCommands() {
  if (inShell_) return;
  // The PC's "Alt held": the next waiting console key is an Alt chord.
  // Whatever it is, it is used up here.
  const std::optional<ConsoleKey> next = kit_.PeekConsoleKey();
  if (!next || !next->alt) return;
  kit_.ReadConsoleKey();
  const KitSettings& settings = kit_.settings_;
  CallerClock& clock = kit_.clock_;
  const bool timeKeys = settings.timeKeys && !clock.Paused();
  switch (next->scan) {
    case kAltR:
    case kAltX:
      if (settings.exitKeys) {
        kit_.leaving_ = true;
        kit_.LeaveDoor();
      }
      break;
    case kAltH:
      kit_.leaving_ = true;
      kit_.HangUp();
      kit_.LeaveDoor();
    case kAltJ:
      RunShell();
      break;
    case kAltMinus:
      if (timeKeys) {
        clock.RestartIdleCount();
        clock.MoveLimit(-kTimeKeyTicks);
      }
      break;
    case kAltEquals:
      if (timeKeys) {
        clock.RestartIdleCount();
        clock.MoveLimit(kTimeKeyTicks);
      }
      break;
    case kAltC:
      clock.RestartIdleCount();
      if (!chatRunning_) SysopChat();
      break;
    default:
      break;
  }
}

void SysopConsole::RunShell() {
  struct InShell {
    bool& flag;
    explicit InShell(bool& f) : flag(f) { flag = true; }
    ~InShell() { flag = false; }
  } inShell(inShell_);

  const KitSettings& settings = kit_.settings_;
  LocalScreen& screen = kit_.screen_;
  kit_.SendLine("\r\n" + settings.shellStarted);
  kit_.SettleVideo();
  kit_.video_.clear();
  screen.setCursor(1, 1);
  kit_.ShowLocal("\r\n" + settings.shellHeader);
  screen.setCursor(settings.shellRow, 1);
  // The caller learns of the shell before it starts, and the sysop sees
  // the screen the shell starts on.
  kit_.Flush();
  kit_.platform_.console.runShell();
  kit_.ClockCheck(ClockForm::Redraw);
  kit_.ClockCheck(ClockForm::Refresh);
  screen.setCursor(1, 1);
  kit_.SendLine("\r\n" + settings.shellEnded + "\r\n");
}

void SysopConsole::SysopChat() {
  const KitSettings& settings = kit_.settings_;
  // The caller gets back after the chat the minutes left when it began.
  const int savedMinutes = kit_.MinutesLeft();
  kit_.clock_.SetPaused(true);
  chatRunning_ = true;
  kit_.SendLine(settings.chatStarted);
  kit_.ShowLocal(settings.chatHint);
  kit_.SendLine(settings.chatGreeting);
  kit_.FlushInput();

  Typist last = Typist::None;
  std::string line;
  bool done = false;
  while (!done) {
    kit_.EndOnTermination();
    ConsolePoll();
    // A local key wins; a caller's character waiting at the same time
    // stays queued for the next pass.
    std::string key;
    Typist typist = Typist::None;
    if (std::optional<ConsoleKey> next = kit_.PeekConsoleKey(); next && !next->alt) {
      key = kit_.ReadConsoleKey()->text;
      typist = Typist::Sysop;
    } else if (kit_.LineCharWaiting()) {
      const int c = kit_.ReadLineChar();
      if (c >= 0) {
        key = std::string(1, char(c));
        typist = Typist::Caller;
      }
    }
    if (typist == Typist::None) {
      // Nothing that the chat's passes check depends on the clock.
      if (!kit_.PeekConsoleKey()) kit_.Sleep(CallerClock::kNoDeadline);
      continue;
    }
    if (last != typist) {
      kit_.SendText(typist == Typist::Sysop ? settings.beforeSysopKeys : settings.beforeCallerKeys);
      last = typist;
    }
    if (key.size() != 1) continue;  // an extended key
    if (key[0] == 27) {
      if (last == Typist::Sysop) done = true;
      continue;
    }
    ChatCharacter(key, line);
  }

  kit_.SendLine(settings.chatEnded);
  chatRunning_ = false;
  // The chat's last clock check still shows the clock paused.
  kit_.clock_.LimitFrom(kit_.clock_.Bios(), savedMinutes);
  kit_.ClockCheck(ClockForm::Refresh);
  kit_.clock_.SetPaused(false);
  kit_.clock_.RestartIdleCount();
}

void SysopConsole::ChatCharacter(std::string_view key, std::string& line) {
  const char c = key[0];
  if (c == '\r') {
    line.clear();
    kit_.SendNewLines(1);
    return;
  }
  if (c == '\b') {
    if (!line.empty()) {
      line.pop_back();
      kit_.EraseBack(1);
    }
    return;
  }
  line += c;
  if (line.size() <= kChatWidth) {
    kit_.SendText(key);
    return;
  }
  // Wrap: the word being typed moves to the next line.
  const size_t blank = line.rfind(' ');
  if (blank == std::string::npos) {
    line.clear();
    kit_.SendText(key);
    return;
  }
  const int p = int(blank) + 1;  // 1-based position of the blank
  kit_.EraseBack(int(kChatWidth) - p);
  kit_.SendNewLines(1);
  line.erase(0, blank + 1);
  kit_.SendText(line);
}

}  // namespace vorda
