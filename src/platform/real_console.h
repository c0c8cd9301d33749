#pragma once
// The sysop's console on Linux: what the waiter needs of it, and the
// headless console of a door without a sysop's terminal.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace vorda {

class RealConsole : public Console {
 public:
  // Reads what the terminal holds and decodes it; true when a whole key
  // came of it (or an Escape whose timer ran out).
  virtual bool pump() { return false; }
  // How long a wait may sleep before the console needs another look (an
  // escape sequence cut short is waiting for its timer), in milliseconds;
  // -1 for as long as it likes.
  virtual int pollTimeoutMs() { return -1; }
  // Counts the keys taken, so that the waiter can tell keys it has already
  // reported from keys the door has not looked at since.
  virtual uint64_t readSerial() const { return 0; }
};

// Appends one line, with the date and time, to the log file (UTF-8; a
// control byte shows as the PC's picture for it, so no message can break
// the line or reach a terminal that shows the log).  When the log file
// cannot be written (no permission, a full disk, a link or anything else
// but a plain file in its place) the message goes to the system log
// instead, so the sysop always has it somewhere.  The log file is opened
// without following a symbolic link, a file with other names (hard links)
// is refused like one, and it is made rw-r--r-- at most.
void appendToLog(const std::string& path, std::string_view message);

// Past this size the log file is renamed to its name with ".1" (replacing
// the generation before) before the next note, which starts a new one.
inline constexpr long kLogRotateBytes = 1L << 20;

// Only the log file's half of appendToLog: true when the line was written.
bool writeLogFile(const std::string& path, std::string_view message);

// The message to the system log (facility user, priority warning, tagged
// "vorda" with the process id).
void writeSystemLog(std::string_view message);

// True when standard error is open and is none of the caller's
// descriptors (under standard-I/O BBS software it may well be the caller's
// terminal or socket, where a note must never go); with
// `controllingTerminalIsCallers` also not the door's controlling terminal,
// which standard-I/O BBS software makes the caller's pseudo-terminal.
bool standardErrorIsFreeOf(const std::vector<int>& callerFds, bool controllingTerminalIsCallers = false);

// Where the door's messages for the sysop go before the terminal kit runs
// (a configuration that cannot be read, a drop file of no kind, a bad
// option, a line that cannot be used): each line of a report to the log
// file (or the system log), and the report as it stands to standard error
// when standard error is not the caller's.
class StartupReport {
 public:
  explicit StartupReport(bool toStandardError, std::string logPath = "vorda.log")
      : toStderr_(toStandardError), logPath_(std::move(logPath)) {}
  // `text` may hold several lines; empty ones (which set a message off on
  // a screen) are not logged.  With `notes`, the log gets those instead,
  // one line each whatever they hold: the messages that `text` shows.
  void report(std::string_view text, const std::vector<std::string>* notes = nullptr) const;
  bool toStandardError() const { return toStderr_; }

 private:
  bool toStderr_;
  std::string logPath_;
};

// No terminal: no keys, nothing drawn.  Notes go to the log file, and to
// standard error when that is not the caller's.
class HeadlessConsole final : public RealConsole {
 public:
  explicit HeadlessConsole(bool notesToStandardError, std::string logPath = "vorda.log")
      : toStderr_(notesToStandardError), logPath_(std::move(logPath)) {}

  bool interactive() const override { return false; }
  std::optional<ConsoleKey> peekKey() override { return std::nullopt; }
  std::optional<ConsoleKey> readKey() override { return std::nullopt; }
  void present(const VideoBuffer&) override {}
  bool drawsScreen() const override { return false; }
  void bell() override {}
  void runShell() override {}
  void note(std::string_view message) override;

 private:
  bool toStderr_;
  std::string logPath_;
};

}  // namespace vorda
