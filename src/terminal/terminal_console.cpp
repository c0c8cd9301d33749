// The sysop's console: the carrier watch and the commands given on the
// local keyboard with Alt held (exit, hang-up, shell, time keys, chat).
// Only a console key can be a sysop command: bytes from the caller's line
// (an ESC and a letter, a 0 and a scan code) are always the caller's keys.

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

void Terminal::ConsolePoll() {
  bool lost = false;
  if (settings_.number(7) == 1 && lineInUse_) lost = platform_.line.carrierLost();
  SysopCommands();
  if (lost) CarrierLossExit();
}

void Terminal::SysopCommands() {
  if (inShell_) return;
  // The PC's "Alt held": the next waiting console key is an Alt chord.
  // Whatever it is, it is used up here.
  const std::optional<ConsoleKey> next = PeekConsoleKey();
  if (!next || !next->alt) return;
  ReadConsoleKey();
  const bool timeKeys = settings_.number(14) == 1 && settings_.number(9) != 0;
  switch (next->scan) {
    case kAltR:
    case kAltX:
      if (settings_.number(12) == 1) {
        leaving_ = true;
        LeaveDoor();
      }
      break;
    case kAltH:
      leaving_ = true;
      HangUp();
      LeaveDoor();
    case kAltJ:
      RunShell();
      break;
    case kAltMinus:
      if (timeKeys) {
        RestartIdleCount();
        timeLimit_ -= kTimeKeyTicks;
      }
      break;
    case kAltEquals:
      if (timeKeys) {
        RestartIdleCount();
        timeLimit_ += kTimeKeyTicks;
      }
      break;
    case kAltC:
      RestartIdleCount();
      if (settings_.number(16) == 0) SysopChat();
      break;
    default:
      break;
  }
}

void Terminal::RunShell() {
  struct InShell {
    bool& flag;
    explicit InShell(bool& f) : flag(f) { flag = true; }
    ~InShell() { flag = false; }
  } inShell(inShell_);

  SendLine("\r\n" + settings_.text(26));
  video_.clear();
  screen_.setCursor(1, 1);
  ShowLocal("\r\n" + settings_.text(27));
  screen_.setCursor(settings_.number(11), 1);
  // The caller learns of the shell before it starts, and the sysop sees
  // the screen the shell starts on.
  Flush();
  platform_.console.runShell();
  ClockCheck(1);
  ClockCheck(0);
  screen_.setCursor(1, 1);
  SendLine("\r\n" + settings_.text(28) + "\r\n");
}

void Terminal::SysopChat() {
  savedMinutes_ = MinutesLeft();
  settings_.number(9) = 0;
  settings_.number(16) = 1;
  SendLine(settings_.text(1));
  ShowLocal(settings_.text(2));
  SendLine(settings_.text(3));
  FlushInput();

  Typist last = Typist::None;
  std::string line;
  bool done = false;
  while (!done) {
    EndOnTermination();
    ConsolePoll();
    // A local key wins; a caller's character waiting at the same time
    // stays queued for the next pass.
    std::string key;
    Typist typist = Typist::None;
    if (std::optional<ConsoleKey> next = PeekConsoleKey(); next && !next->alt) {
      key = ReadConsoleKey()->text;
      typist = Typist::Sysop;
    } else if (LineCharWaiting()) {
      const int c = ReadLineChar();
      if (c >= 0) {
        key = std::string(1, char(c));
        typist = Typist::Caller;
      }
    }
    if (typist == Typist::None) {
      // Nothing that the chat's passes check depends on the clock.
      if (!PeekConsoleKey()) Sleep(kNoDeadline);
      continue;
    }
    if (last != typist) {
      SendText(settings_.text(typist == Typist::Sysop ? 4 : 5));
      last = typist;
    }
    if (key.size() != 1) continue;  // an extended key
    if (key[0] == 27) {
      if (last == Typist::Sysop) done = true;
      continue;
    }
    ChatCharacter(key, line);
  }

  SendLine(settings_.text(6));
  settings_.number(16) = 0;
  timeLimit_ = Elapsed(Bios()) + int64_t(savedMinutes_) * Clock::kTicksPerMinute;
  ClockCheck(0);
  settings_.number(9) = 1;
  RestartIdleCount();
}

void Terminal::ChatCharacter(std::string_view key, std::string& line) {
  const char c = key[0];
  if (c == '\r') {
    line.clear();
    SendNewLines(1);
    return;
  }
  if (c == '\b') {
    if (!line.empty()) {
      line.pop_back();
      EraseBack(1);
    }
    return;
  }
  line += c;
  if (line.size() <= kChatWidth) {
    SendText(key);
    return;
  }
  // Wrap: the word being typed moves to the next line.
  const size_t blank = line.rfind(' ');
  if (blank == std::string::npos) {
    line.clear();
    SendText(key);
    return;
  }
  const int p = int(blank) + 1;  // 1-based position of the blank
  EraseBack(int(kChatWidth) - p);
  SendNewLines(1);
  line.erase(0, blank + 1);
  SendText(line);
}

}  // namespace vorda
