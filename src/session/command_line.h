#pragma once
// The door's command line: vorda [options] [DROPFILE [CONFIG]].
//
// The first argument that is not an option is the drop-file path, taken
// whole (kept as given to find the file, upper-cased for its kind); the arguments after it, joined by single blanks,
// are the configuration path ("VORDA.CFG" without them).  Options are GNU
// long options; "--" ends them.  No arguments at all: local mode.

#include <string>
#include <vector>

#include "records/standings_export.h"

namespace vorda {

// How the caller reaches the door when the command line says so (the drop
// file may name a transport too; see DoorSession).
enum class TransportOption {
  None,     // as the drop file says
  Stdio,    // --stdio: the caller is on standard input and output
  Socket,   // --socket=FD: a connected stream socket inherited from the BBS
  Connect,  // --connect=HOST:PORT: connect back to the BBS over TCP
  Unix,     // --unix=PATH: connect back over a Unix-domain socket
  Device,   // --device=PATH: a serial device with a modem
};

struct CommandLineOptions {
  bool check = false;
  bool help = false;
  bool version = false;
  bool standings = false;    // --standings[=FORMAT]: print the week's standings, then exit
  StandingsFormat standingsFormat = StandingsFormat::Ascii;
  bool standingsLeague = false;  // --standings=league[:FORMAT]: the league's standings instead
  bool leagueMerge = false;      // --league-merge: the league's files of this board or hub, then exit
  std::string leagueReceived;    // --received=PATH: the file the mailer's exec hook hands over
  std::string leagueSender;      // --sender=ADDRESS: who sent it, as the mailer says
  std::string leagueProtected;   // --protected=0|1: whether that session had a password

  TransportOption transport = TransportOption::None;
  int socketFd = -1;         // --socket
  std::string connectHost;   // --connect, without brackets around an IPv6 address
  int connectPort = 0;       // --connect, 1..65535
  std::string unixPath;      // --unix
  std::string devicePath;    // --device
  bool telnet = false;       // --telnet: speak telnet on the caller's stream
  bool utf8 = false;         // --utf8: the caller's terminal is UTF-8
  std::string consoleTty;    // --console: a terminal for the sysop in a remote session

  std::string dropFilePath;               // upper-cased; empty: local mode
  std::string dropFileName;               // the same as given (leading blanks dropped)
  bool local = false;        // --local: a drop file of port 0 naming no transport is the sysop at this terminal
  std::string configPath = "VORDA.CFG";
};

struct ParsedCommandLine {
  CommandLineOptions options;
  std::string error;  // empty when the command line is good
  bool ok() const { return error.empty(); }
};

// The arguments after the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// True when the arguments name no drop file or say --local: the door is
// then the sysop's at his own terminal.  Looks at the arguments alone, so
// it answers for a command line that does not parse too.
bool NamesNoDropFile(const std::vector<std::string>& args);

// True when the arguments hold one of the door's own commands (--check,
// --standings, --league-merge, --help, --version): a command the sysop,
// cron or the mailer runs, which
// exits as a command does, not as a door.  Looks at the arguments alone,
// so it answers for a command line that does not parse too.
bool NamesDoorCommand(const std::vector<std::string>& args);

// What --help and --version print (each ends with a line end), and the
// hint after a command-line error.
std::string UsageText();
std::string VersionText();
std::string UsageHint();

}  // namespace vorda
