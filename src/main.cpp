// The door's entry point: reads the command line, runs the start-up, reads
// the configuration, builds the real platform and runs the call on it.  The
// end of the program, thrown from wherever the door leaves, is caught here
// and nowhere else; every way out of a call gives exit code 0, which is
// what a BBS expects of a door.  The door's own commands (--check,
// --standings, --help, --version) are the sysop's or cron's, and exit as
// commands do: 0 done, 1 the door would not start or the file is missing or
// damaged, 2 a usage error (its message on standard error alone).

#include <ctime>
#include <unistd.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "platform/cp437.h"
#include "platform/local_time.h"
#include "platform/real_console.h"
#include "platform/real_platform.h"
#include "platform/text_out.h"
#include "session/check.h"
#include "session/command_line.h"
#include "session/config.h"
#include "session/door.h"
#include "session/league.h"
#include "session/standings_command.h"
#include "session/startup.h"
#include "terminal/ways_out.h"

namespace {

vorda::LocalDateTime localNow() { return vorda::localDateTimeAt(std::time(nullptr)); }

// Where a message goes when it is not known yet whether a caller is on
// standard I/O: a command line without a drop file (or with --local) is the
// sysop's at a shell; any other may be a BBS's, with the caller on standard
// output and standard error.
bool localRun = false;
// The command line holds one of the door's own commands: what goes wrong
// goes to standard error alone, with a non-zero exit code.
bool doorCommand = false;

constexpr int kUsageError = 2;

void reportToSysop(const std::string& text) {
  vorda::StartupReport(vorda::StandardErrorIsTheSysops(localRun, {})).report(text);
}

// The call, from its configuration to the way out.  What cannot be used is
// reported before the real platform takes the sysop's terminal, so that it
// stays readable on standard error when that is the sysop's.
// (Where such a message goes is worked out only for a message.)
int runCall(const vorda::StartupResult& start) {
  std::string error;
  const std::optional<vorda::DoorConfig> config = vorda::readConfig(start.configPath, &error);
  if (!config) {
    const std::vector<std::string> note{error};
    vorda::StartupReportFor(start).report(error + '\n', &note);
    return 0;
  }
  std::unique_ptr<vorda::RealPlatform> real = vorda::RealPlatform::open(vorda::ChooseTransport(start), error);
  if (!real) {
    const std::vector<std::string> note{"VORDA: the caller's line cannot be used: " + error};
    vorda::StartupReportFor(start).report(note[0] + '\n', &note);
    return 0;
  }
  vorda::RunCall(real->platform(), start, *config);
}

int run(int argc, char** argv) {
  // Before the terminal kit starts, messages for the sysop go to the log
  // file, and to standard error only when it is not the caller's line:
  // under standard-I/O BBS software, standard output, standard error and
  // the controlling terminal are the caller's.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const vorda::ParsedCommandLine parsed = vorda::ParseCommandLine(args);
  localRun = vorda::NamesNoDropFile(args);
  doorCommand = vorda::NamesDoorCommand(args);
  vorda::TextOut out(STDOUT_FILENO), err(STDERR_FILENO);
  if (!parsed.ok()) {
    if (!doorCommand) {
      reportToSysop("vorda: " + parsed.error + '\n' + vorda::UsageHint());
      return 0;
    }
    err << "vorda: " << vorda::cp437ToUtf8(parsed.error, true) << '\n' << vorda::UsageHint();
    return kUsageError;
  }
  const vorda::CommandLineOptions& options = parsed.options;
  if (options.help) {
    out << vorda::UsageText();
    return 0;
  }
  if (options.version) {
    out << vorda::VersionText();
    return 0;
  }

  if (options.leagueMerge)
    return vorda::RunLeagueMerge({options.leagueReceived, options.leagueSender, options.leagueProtected},
                                 vorda::ComputeCallDates(localNow()), out, err);
  if (options.standings && options.standingsLeague)
    return vorda::RunLeagueStandingsCommand(options.standingsFormat, out, err);
  if (options.standings)
    return vorda::RunStandingsCommand(options.standingsFormat, vorda::ComputeCallDates(localNow()), out, err);

  // The sysop's own command at a shell: the report on standard output,
  // any trouble on standard error, no file written.
  if (options.check) return vorda::RunCheck(options, localNow(), out, err);

  std::string startupMessages;
  std::vector<std::string> startupNotes;  // the same messages, one by one, for the log
  std::optional<vorda::StartupResult> start = vorda::RunStartup(options, localNow(), startupMessages, &startupNotes);
  if (start) localRun = !vorda::CallerIsRemote(*start);
  if (!startupMessages.empty()) {
    if (start)
      vorda::StartupReportFor(*start).report(startupMessages, &startupNotes);
    else
      vorda::StartupReport(vorda::StandardErrorIsTheSysops(localRun, {})).report(startupMessages, &startupNotes);
  }
  if (!start) return 0;
  return runCall(*start);
}

// A door command tells the sysop at his shell and fails; a call tells the
// sysop where start-up messages go and returns to the BBS as always.
int endedByError(const std::string& message) {
  if (!doorCommand) {
    reportToSysop(message);
    return 0;
  }
  vorda::TextOut(STDERR_FILENO) << vorda::cp437ToUtf8(message, true);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const vorda::ProgramExit& exit) {
    return exit.code;
  } catch (const std::exception& e) {
    return endedByError(std::string("vorda: ") + e.what() + '\n');
  } catch (...) {
    return endedByError("vorda: ended by an unexpected error\n");
  }
}
