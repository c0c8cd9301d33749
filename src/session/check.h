#pragma once
// vorda --check: the start-up, dry.  What the door reads from its files, one
// "what (where): value" a line, the value as the door took it (a control
// character shown as "?") and where the sysop or the BBS wrote it, so a
// sysop can see how the door understands the drop file and the
// configuration; and whatever would stop a call, as that call would find
// it.  Starts no call, opens no line and writes no file.
//
// Each part of the report is a section: a function of the layer that owns
// the values, called from RunCheck in one line.  A section writes its
// lines to `out` and any trouble it finds to `err`.

#include <string>

#include "platform/text_out.h"

#include "session/door_session.h"
#include "session/startup.h"

namespace vorda {

// Runs every check that the start-up and the admission run, as the user
// who runs it, without stopping at the first trouble and without writing
// anything (vorda.log included): the drop file, the transport the options
// and the drop file choose, the configuration, the word lists and the game
// directory.  The report goes to `out` and ends with "the door would
// start: yes" or "the door would not start: CAUSE"; each trouble is told on
// `err` too.  The exit code: 0 would start, 1 would not.
int RunCheck(const CommandLineOptions& options, const LocalDateTime& now, TextOut& out, TextOut& err);

// The transport the call would use, and where the choice comes from:
// "socket 5 (named by DOOR32.SYS), speaking telnet".
std::string DescribeChosenTransport(const StartupResult& startup);

// The session's section: the drop file, each value the door took from it
// with the line (or bytes) it came from, the transport it names, and
// whether a caller is on a line.
std::string DescribeSession(const DoorSession& session, bool remote);

// The name the caller plays under (their row in the score file) and the
// drop-file line it comes from: "plays as: NAME (DOOR32.SYS line 7, the alias)".
std::string DescribePlayer(const DoorSession& session);

// The transport a drop file names: "none", "stdio", "socket 5", "handle 7".
std::string DescribeTransport(const DropTransport& transport);

}  // namespace vorda
