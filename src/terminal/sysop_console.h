#pragma once
// The sysop's console: the carrier watch and the commands given on the
// local keyboard with Alt held (exit, hang-up, shell, time keys, chat, and
// any the door adds).  Only a console key can be a sysop command: bytes
// from the caller's line (an ESC and a letter, a 0 and a scan code) are
// always the caller's keys.
//
// The commands work the kit from inside: they take the console's keys
// before the caller's, sleep in the kit's waits and leave through its ways
// out.  They use the kit's public operations (`Terminal`) and, for what the
// kit shows nobody else, the narrow `ConsoleKit` below.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "terminal/caller_clock.h"
#include "terminal/kit_settings.h"

namespace vorda {

class Terminal;

// What the kit opens to its console and to nothing else.
class ConsoleKit {
 public:
  // The settings of the call and the caller's clock.
  virtual const KitSettings& Settings() const = 0;
  virtual CallerClock& CallersClock() = 0;

  // The next sysop's key without taking it, and taking it (keys a pause
  // set aside come first).
  virtual std::optional<ConsoleKey> PeekConsoleKey() = 0;
  virtual std::optional<ConsoleKey> ReadConsoleKey() = 0;
  // The caller's characters, through the caller's key filter.
  virtual bool LineCharWaiting() = 0;
  virtual int ReadLineChar() = 0;

  // The carrier watch: the carrier is watched and the caller's line says
  // it is lost.
  virtual bool CarrierGone() = 0;
  // A way out begins: the waits on the way are cut short, never ended
  // again, by a lost line.
  virtual void BeginLeaving() = 0;
  // Blocks until `ticks` have passed or something arrives (kNoDeadline:
  // until something arrives); sends the gathered output first.
  virtual void Sleep(int64_t ticks) = 0;
  // A termination signal ends the call through the lost-carrier path.
  virtual void EndOnTermination() = 0;

  // The sysop's screen cleared (the status bar too), for the shell.
  virtual void ClearLocalScreen() = 0;

 protected:
  ~ConsoleKit() = default;
};

// A command the door adds to the sysop's console: Alt with the key whose
// PC scan code is `scan` (platform/scan_codes.h) runs `run`, on the door's
// thread, inside whatever wait read the key.  `run` reaches the game's and
// the records' data through what it captures, and shows what it has to
// say with `Terminal::StatusNote` (the sysop's screen only) or sends it to
// the caller.  A command that leaves the door does so through the kit's
// ways out.
struct ConsoleCommand {
  unsigned char scan = 0;
  std::function<void()> run;
};

class SysopConsole {
 public:
  SysopConsole(Terminal& kit, ConsoleKit& inner) : kit_(kit), inner_(inner) {}

  // The carrier watch (when the settings ask for it), then the sysop's
  // commands; a lost carrier ends the call through the lost-carrier path.
  void ConsolePoll();
  // The sysop's Alt-key command, when the next console key is an Alt chord.
  void SysopCommands();
  // The chat between the sysop and the caller, until the sysop's ESC.
  void SysopChat();
  // Adds the door's own command; false (and nothing added) when its key is
  // already a command.
  bool AddCommand(ConsoleCommand command);

 private:
  enum class Typist { None, Sysop, Caller };

  // The console's own commands, a row per key (sysop_console.cpp).
  struct BuiltIn {
    unsigned char scan;
    void (SysopConsole::*run)();
  };
  static const BuiltIn kBuiltIns[];

  void ExitCommand();
  void HangUpCommand();
  void RunShell();
  void LessTime();
  void MoreTime();
  void ChatCommand();
  // The time keys work when the settings allow them and no chat runs.
  bool TimeKeysWork();
  bool Taken(unsigned char scan) const;

  void ChatCharacter(std::string_view key, std::string& line);

  Terminal& kit_;
  ConsoleKit& inner_;
  std::vector<ConsoleCommand> added_;
  bool inShell_ = false;
  bool chatRunning_ = false;
};

}  // namespace vorda
