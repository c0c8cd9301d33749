#pragma once
// Start-up, up to the point where the configuration is read: the command
// line, the drop file (or local mode), the caller's name in its proper
// form, what the caller's graphics code decides, and the call's dates.
//
// Before the terminal kit starts, the sysop's console is a text stream
// (standard error in the program): a caller's BBS may hand the door its
// standard output and its controlling terminal, so nothing else is touched.

#include <optional>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "records/dates.h"
#include "session/command_line.h"
#include "session/door_session.h"
#include "session/kit_texts.h"

namespace vorda {

struct StartupResult {
  CommandLineOptions options;
  DoorSession session;     // read-only from here on
  GraphicsCode graphics;   // read from session.graphics
  std::string configPath;  // "VORDA.CFG" unless the command line named another
  CallDates dates;         // Today, Weekday, WeekStart, fixed for the call
};

// Runs the start-up steps.  Nothing when the drop file is missing, of no
// kind the door knows, unreadable or too short: the reason has then been
// added to `console`, and the program ends with exit code 0.  What the
// sysop should know of a drop file that was used all the same (a line cut
// to its bound) is added to `console` too, a line each.  `notes`, when
// given, gets the same messages one by one, for the log (a message may
// hold a line end of the drop file's name, and is still one note).
std::optional<StartupResult> RunStartup(const CommandLineOptions& options, const LocalDateTime& now,
                                        std::string& console, std::vector<std::string>* notes = nullptr);

// The start-up's result for a session read from its drop file: the
// caller's name in its proper form, the graphics code, the call's dates.
StartupResult StartupFor(const CommandLineOptions& options, DoorSession session, const LocalDateTime& now);

// The session from the command line's drop-file name alone (as the BBS
// gave it): local mode for an empty name, else the kind and the fields the
// drop file gives.  Nothing when the name denotes no single file of a known
// kind or the file cannot be used; *error then holds the message for the
// sysop.  Notes for the sysop about a file used all the same go to *notes.
std::optional<DoorSession> SessionFromDropFile(const std::string& dropFileName, std::string* error,
                                               std::vector<std::string>* notes = nullptr);

}  // namespace vorda
