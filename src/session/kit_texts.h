#pragma once
// The kit's settings for a call: the door's own messages and values that a
// default KitSettings holds, with the caller's name, line, emulation and
// minutes read once from the session's texts, and the banner's labels.

#include <string_view>

#include "session/door_session.h"
#include "terminal/kit_settings.h"

namespace vorda {

// What the session's graphics code decides, read once.  Three things depend
// on it, each by its own rule:
struct GraphicsCode {
  // The kit's emulation, by the code's leading number (blanks skipped, an
  // optional sign, the digits up to the first other character): "2x" and
  // "02" are AVATAR, " 1" and "1.6" ANSI, "" and "Y" plain text, "-1"
  // Negative.
  Emulation emulation = Emulation::Ansi;
  // The banner's label from column 66: "(ASCII)" for exactly "0",
  // " (ANSI)" for exactly "1", "  (AVT)" for a code that sorts at or after
  // "2" as a text ("2x", "7", "Y"), and nothing for any other ("", "01",
  // "10", " 2").
  std::string_view label = " (ANSI)";
  // Exactly "1" or "2": the caller's terminal has said it shows ANSI, and
  // the terminal check does not warn.
  bool ansiReported = true;
};
GraphicsCode ReadGraphicsCode(std::string_view graphics);

// The settings for this session: the caller's name (status bar and chat
// greeting), the connect speed as the status text, the port (the number at
// the start of commPort, rounded; a caller on a line whose port reads 0
// gets 1, so that the kit uses the line), the emulation, the minutes left
// (the number at the start of minutesLeft, rounded), and the banner with
// the emulation's label and, from column 74, the environment's " (DOS)".
// The door runs under no multitasker here, so the environment is always
// plain DOS.
KitSettings BuildKitSettings(const DoorSession& session, const GraphicsCode& graphics, bool remote);

}  // namespace vorda
