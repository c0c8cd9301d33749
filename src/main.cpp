// The door's entry point: reads the command line, runs the start-up, and
// hands the call to RunDoor, which builds the real platform.  Every way out
// ends here with exit code 0, which is what a BBS expects of a door.

#include <ctime>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "session/check.h"
#include "session/command_line.h"
#include "session/door.h"
#include "session/standings_command.h"
#include "session/startup.h"
#include "terminal/ways_out.h"

namespace {

vorda::LocalDateTime localNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int run(int argc, char** argv) {
  // Before the terminal kit starts, the sysop's console is standard error
  // alone: under standard-I/O BBS software, standard output and the
  // controlling terminal are the caller's line.
  const vorda::ParsedCommandLine parsed = vorda::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok()) {
    std::cerr << "vorda: " << parsed.error << '\n' << vorda::UsageHint();
    return 0;
  }
  const vorda::CommandLineOptions& options = parsed.options;
  if (options.help) {
    std::cout << vorda::UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << vorda::VersionText();
    return 0;
  }

  if (options.standings)
    return vorda::RunStandingsCommand(options.standingsFormat, vorda::ComputeCallDates(localNow()), std::cout,
                                      std::cerr);

  std::optional<vorda::StartupResult> start = vorda::RunStartup(options, localNow(), std::cerr);
  if (!start) return 0;
  if (options.check) {
    vorda::RunCheck(*start, std::cout, std::cerr);
    return 0;
  }
  try {
    return vorda::RunDoor(*start);
  } catch (const vorda::ProgramExit& exit) {
    return exit.code;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const vorda::ProgramExit& exit) {
    return exit.code;
  } catch (const std::exception& e) {
    std::cerr << "vorda: " << e.what() << '\n';
    return 0;
  } catch (...) {
    std::cerr << "vorda: ended by an unexpected error\n";
    return 0;
  }
}
