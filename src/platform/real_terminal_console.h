#pragma once
// The sysop's console on a terminal: the door's 80 x 25 screen drawn with
// ncursesw (CP437 glyphs in Unicode, PC colours, only the cells that
// changed, the cursor where the PC's would be), the keyboard read raw and
// decoded by KeyDecoder, the bell, and the sysop's shell.  A terminal of 24
// rows shows the status bar folded into one row; a smaller one says what
// size it needs (console_fit.h).
//
// The terminal is the one the door runs in (local mode) or one the sysop
// names for a remote session; it is never the caller's.  Its mode is put
// back when the console ends, and also when the process dies of a signal.

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console_fit.h"
#include "platform/real_console.h"
#include "platform/real_key_decoder.h"

struct screen;  // ncurses' SCREEN

namespace vorda {

class TerminalConsole final : public RealConsole {
 public:
  // Takes over the terminal at `ttyPath`; nothing, with the reason in
  // `error`, when it is not a terminal or curses cannot drive it.
  static std::unique_ptr<TerminalConsole> open(const std::string& ttyPath, std::string& error,
                                               std::string logPath = "vorda.log");
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  bool interactive() const override { return !gone_; }
  std::optional<ConsoleKey> peekKey() override;
  std::optional<ConsoleKey> readKey() override;
  void present(const VideoBuffer& screen) override;
  void bell() override;
  // Leaves curses, runs $SHELL (else /bin/sh) on the terminal in its
  // normal mode, and comes back to a fully redrawn screen.
  void runShell() override;
  void note(std::string_view message) override;  // to the log file only
  int pollFd() const override { return gone_ ? -1 : inFd_; }

  bool pump() override;
  int pollTimeoutMs() override;
  uint64_t readSerial() const override { return readSerial_; }

 private:
  TerminalConsole() = default;
  bool start(const std::string& ttyPath, std::string& error);
  void drawCell(int row, int col, const Cell& cell);

  int inFd_ = -1;   // non-blocking, for the keys
  int outFd_ = -1;  // blocking, for curses (owned by file_)
  void* file_ = nullptr;
  ::screen* screen_ = nullptr;
  termios original_{};
  int restoreSlot_ = -1;
  int colourMode_ = 0;  // 0 none, 1 eight colours and bold, 2 sixteen colours
  bool gone_ = false;   // the terminal went away (hung up)
  bool drawn_ = false;  // shown_ is on the terminal
  int drawnRows_ = 0;   // the terminal's size when drawn_ was last false
  int drawnCols_ = 0;
  bool tooSmallNoted_ = false;  // the log says the terminal is too small
  VideoBuffer lastScreen_;      // the door's screen last presented
  VideoBuffer shown_;           // what the terminal shows of it (folded to 24 rows)
  StatusRowFolder folder_;
  KeyDecoder decoder_;
  uint64_t readSerial_ = 0;
  std::string logPath_;
};

}  // namespace vorda
