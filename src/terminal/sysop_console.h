#pragma once
// The sysop's console: the carrier watch and the commands given on the
// local keyboard with Alt held (exit, hang-up, shell, time keys, chat).
// Only a console key can be a sysop command: bytes from the caller's line
// (an ESC and a letter, a 0 and a scan code) are always the caller's keys.
//
// The commands work the kit from inside: they take the console's keys
// before the caller's, sleep in the kit's waits and leave through its ways
// out, so the console is part of the `Terminal` that owns it.

#include <string>
#include <string_view>

namespace vorda {

class Terminal;

class SysopConsole {
 public:
  explicit SysopConsole(Terminal& kit) : kit_(kit) {}

  // The carrier watch (when the settings ask for it), then the sysop's
  // commands; a lost carrier ends the call through the lost-carrier path.
  void ConsolePoll();
  // The sysop's Alt-key command, when the next console key is an Alt chord.
  void SysopCommands();
  // The chat between the sysop and the caller, until the sysop's ESC.
  void SysopChat();

 private:
  enum class Typist { None, Sysop, Caller };

  void RunShell();
  void ChatCharacter(std::string_view key, std::string& line);

  Terminal& kit_;
  bool inShell_ = false;
  bool chatRunning_ = false;
};

}  // namespace vorda
