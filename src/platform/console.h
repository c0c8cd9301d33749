#pragma once
// The sysop's console: the local keyboard, the terminal on which the
// VideoBuffer is drawn, the local bell and the sysop's shell.  Without a
// terminal the console is headless: no keys, nothing drawn.

#include <optional>
#include <string>
#include <string_view>

#include "platform/video_buffer.h"

namespace vorda {

// A key from the local keyboard.  `text` is the door's key text: one
// character for an ordinary key, character 0 and the PC scan code for an
// extended key (arrows, function keys).  An Alt chord has `alt` set, `scan`
// the PC scan code of the key (named in platform/scan_codes.h) and `text`
// character 0 and that scan code, which is what the BIOS hands a program
// that reads it as a key.
struct ConsoleKey {
  std::string text;
  bool alt = false;
  unsigned char scan = 0;
  bool operator==(const ConsoleKey&) const = default;
};

class Console {
 public:
  virtual ~Console() = default;

  // True when a sysop sits at a terminal for this console.
  virtual bool interactive() const = 0;

  // The next key without taking it, or nothing; never waits.
  virtual std::optional<ConsoleKey> peekKey() = 0;
  // Takes the next key, or nothing; never waits.
  virtual std::optional<ConsoleKey> readKey() = 0;

  // Mirrors the screen on the sysop's terminal (only what changed).
  virtual void present(const VideoBuffer& screen) = 0;
  // False when present() draws nothing, so the screen need not be up to
  // date for it.
  virtual bool drawsScreen() const { return true; }

  // Sounds the bell on the sysop's terminal.
  virtual void bell() = 0;

  // Runs the sysop's shell interactively, with the terminal in its normal
  // mode, and returns when the sysop leaves it.  Does nothing when headless.
  virtual void runShell() = 0;

  // A message for the sysop about the installation (a file that cannot be
  // read, a dictionary missing).  Never reaches the caller.
  virtual void note(std::string_view message) = 0;

  // The descriptor to wait on for keys, or -1.
  virtual int pollFd() const { return -1; }
};

}  // namespace vorda
