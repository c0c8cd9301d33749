// The sysop's console commands.

#include "terminal/sysop_console.h"

#include <string>
#include <utility>

#include "platform/scan_codes.h"
#include "terminal/terminal.h"

namespace vorda {

namespace {

// The sysop's time keys move the limit by 60 ticks (about 3.3 seconds).
constexpr int64_t kTimeKeyTicks = 60;

// The chat's line is as wide as the screen less one column.
constexpr size_t kChatWidth = 79;

}  // namespace

const SysopConsole::BuiltIn SysopConsole::kBuiltIns[] = {
    {scan::kAltR, &SysopConsole::ExitCommand},    // back to the BBS (with the exit keys on)
    {scan::kAltX, &SysopConsole::ExitCommand},    // the same
    {scan::kAltH, &SysopConsole::HangUpCommand},  // hang up, then back to the BBS
    {scan::kAltJ, &SysopConsole::RunShell},       // the sysop's shell
    {scan::kAltMinus, &SysopConsole::LessTime},   // 60 ticks off the caller's time
    {scan::kAltEquals, &SysopConsole::MoreTime},  // 60 ticks more
    {scan::kAltC, &SysopConsole::ChatCommand},    // chat with the caller
};

void SysopConsole::ConsolePoll() {
  const bool lost = inner_.CarrierGone();
  SysopCommands();
  if (lost) kit_.CarrierLossExit();
}

void SysopConsole::SysopCommands() {
  if (inShell_) return;
  // The PC's "Alt held": the next waiting console key is an Alt chord.
  // Whatever it is, it is used up here; a key that is no command does
  // nothing.
  const std::optional<ConsoleKey> next = inner_.PeekConsoleKey();
  if (!next || !next->alt) return;
  inner_.ReadConsoleKey();
  for (const BuiltIn& command : kBuiltIns) {
    if (command.scan == next->scan) return (this->*command.run)();
  }
  for (const ConsoleCommand& command : added_) {
    if (command.scan == next->scan) return command.run();
  }
}

bool SysopConsole::Taken(unsigned char scan) const {
  for (const BuiltIn& command : kBuiltIns)
    if (command.scan == scan) return true;
  for (const ConsoleCommand& command : added_)
    if (command.scan == scan) return true;
  return false;
}

bool SysopConsole::AddCommand(ConsoleCommand command) {
  if (Taken(command.scan) || !command.run) return false;
  added_.push_back(std::move(command));
  return true;
}

void SysopConsole::ExitCommand() {
  if (inner_.Settings().exitKeys) kit_.LeaveDoor();
}

void SysopConsole::HangUpCommand() {
  inner_.BeginLeaving();
  kit_.HangUp();
  kit_.LeaveDoor();
}

bool SysopConsole::TimeKeysWork() { return inner_.Settings().timeKeys && !inner_.CallersClock().Paused(); }

void SysopConsole::LessTime() {
  if (!TimeKeysWork()) return;
  inner_.CallersClock().RestartIdleCount();
  inner_.CallersClock().MoveLimit(-kTimeKeyTicks);
}

void SysopConsole::MoreTime() {
  if (!TimeKeysWork()) return;
  inner_.CallersClock().RestartIdleCount();
  inner_.CallersClock().MoveLimit(kTimeKeyTicks);
}

void SysopConsole::ChatCommand() {
  inner_.CallersClock().RestartIdleCount();
  if (!chatRunning_) SysopChat();
}

void SysopConsole::RunShell() {
  struct InShell {
    bool& flag;
    explicit InShell(bool& f) : flag(f) { flag = true; }
    ~InShell() { flag = false; }
  } inShell(inShell_);

  const KitSettings& settings = inner_.Settings();
  LocalScreen& screen = kit_.Local();
  kit_.SendLine(std::string("\r\n").append(settings.shellStarted));
  inner_.ClearLocalScreen();
  screen.setCursor(1, 1);
  kit_.ShowLocal(std::string("\r\n").append(settings.shellHeader));
  screen.setCursor(settings.shellRow, 1);
  // The caller learns of the shell before it starts, and the sysop sees
  // the screen the shell starts on.
  kit_.Flush();
  kit_.platform().console.runShell();
  kit_.ClockCheck(ClockForm::Redraw);
  kit_.ClockCheck(ClockForm::Refresh);
  screen.setCursor(1, 1);
  kit_.SendLine(std::string("\r\n").append(settings.shellEnded).append("\r\n"));
}

void SysopConsole::SysopChat() {
  const KitSettings& settings = inner_.Settings();
  CallerClock& clock = inner_.CallersClock();
  // The caller gets back after the chat the minutes left when it began.
  const int savedMinutes = kit_.MinutesLeft();
  clock.SetPaused(true);
  chatRunning_ = true;
  kit_.SendLine(settings.chatStarted);
  kit_.ShowLocal(settings.chatHint);
  kit_.SendLine(settings.chatGreeting);
  kit_.FlushInput();

  Typist last = Typist::None;
  std::string line;
  bool done = false;
  while (!done) {
    inner_.EndOnTermination();
    ConsolePoll();
    // A local key wins; a caller's character waiting at the same time
    // stays queued for the next pass.
    std::string key;
    Typist typist = Typist::None;
    if (std::optional<ConsoleKey> next = inner_.PeekConsoleKey(); next && !next->alt) {
      key = inner_.ReadConsoleKey()->text;
      typist = Typist::Sysop;
    } else if (inner_.LineCharWaiting()) {
      const int c = inner_.ReadLineChar();
      if (c >= 0) {
        key = std::string(1, char(c));
        typist = Typist::Caller;
      }
    }
    if (typist == Typist::None) {
      // Nothing that the chat's passes check depends on the clock.
      if (!inner_.PeekConsoleKey()) inner_.Sleep(CallerClock::kNoDeadline);
      continue;
    }
    if (last != typist) {
      kit_.SendText(typist == Typist::Sysop ? settings.beforeSysopKeys : settings.beforeCallerKeys);
      last = typist;
    }
    if (key.size() != 1) continue;  // an extended key
    if (key[0] == '\x1b') {
      if (last == Typist::Sysop) done = true;
      continue;
    }
    ChatCharacter(key, line);
  }

  kit_.SendLine(settings.chatEnded);
  chatRunning_ = false;
  // The chat's last clock check still shows the clock paused.
  clock.LimitFrom(clock.Bios(), savedMinutes);
  kit_.ClockCheck(ClockForm::Refresh);
  clock.SetPaused(false);
  clock.RestartIdleCount();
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
