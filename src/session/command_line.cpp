#include "session/command_line.h"

#include <charconv>
#include <algorithm>
#include <climits>
#include <string_view>

#include "session/drop_file.h"
#include "terminal/text_helpers.h"
#include "version.h"

namespace vorda {

namespace {

// A whole decimal number within [lo, hi], digits only.
bool parseNumber(std::string_view text, long lo, long hi, long& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= lo && out <= hi;
}

const char* transportName(TransportOption t) {
  switch (t) {
    case TransportOption::Stdio: return "--stdio";
    case TransportOption::Socket: return "--socket";
    case TransportOption::Connect: return "--connect";
    case TransportOption::Unix: return "--unix";
    case TransportOption::Device: return "--device";
    case TransportOption::None: break;
  }
  return "";
}

// A paragraph cut into lines of at most 76 characters at its blanks (two
// blanks after a full stop stay together with it).
std::string Wrapped(std::string_view text) {
  constexpr size_t kWidth = 76;
  std::string out;
  while (text.size() > kWidth) {
    size_t cut = text.rfind(' ', kWidth);
    if (cut == std::string_view::npos || cut == 0) cut = text.find(' ');
    if (cut == std::string_view::npos) break;
    size_t end = cut;
    while (end > 0 && text[end - 1] == ' ') --end;
    out.append(text.substr(0, end)).append("\n");
    text.remove_prefix(cut);
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  }
  return out.append(text).append("\n");
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  CommandLineOptions& o = parsed.options;
  std::vector<std::string> positional;
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };

  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] != '-') return fail("unrecognized option '" + arg + "'");

    size_t eq = arg.find('=');
    std::string name = arg.substr(0, eq);
    bool hasValue = eq != std::string::npos;
    std::string value = hasValue ? arg.substr(eq + 1) : "";

    // An option that needs a value takes it after "=" or as the next argument.
    auto needValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    auto transport = [&](TransportOption t) -> std::string {
      if (o.transport != TransportOption::None)
        return std::string("only one transport may be given: ") + transportName(o.transport) + " and " +
               transportName(t);
      o.transport = t;
      return "";
    };

    struct Flag {
      const char* name;
      bool* target;  // nullptr: --stdio, a transport
    };
    const Flag flags[] = {{"--check", &o.check},   {"--help", &o.help}, {"--version", &o.version},
                          {"--telnet", &o.telnet}, {"--utf8", &o.utf8}, {"--local", &o.local},
                          {"--stdio", nullptr}};
    const Flag* flag = nullptr;
    for (const Flag& f : flags)
      if (name == f.name) flag = &f;
    if (flag) {
      if (hasValue) return fail("option '" + name + "' takes no value");
      if (flag->target)
        *flag->target = true;
      else if (auto e = transport(TransportOption::Stdio); !e.empty())
        return fail(e);
      continue;
    }

    if (name == "--standings" && (value == "league" || value.rfind("league:", 0) == 0)) {
      const auto format = value == "league" ? StandingsFormat::Ascii : StandingsFormatNamed(value.substr(7));
      if (!format) return fail("option '--standings=league:FORMAT' takes ascii, ansi, utf8 or json");
      o.standings = o.standingsLeague = true;
      o.standingsFormat = *format;
      continue;
    }
    if (name == "--league-merge" || name == "--received" || name == "--sender" || name == "--protected") {
      if (name == "--league-merge") {
        if (hasValue) return fail("option '--league-merge' takes no value");
        o.leagueMerge = true;
      } else if (!hasValue) {
        return fail("option '" + name + "' needs a value after '='");
      } else {
        (name == "--received" ? o.leagueReceived : name == "--sender" ? o.leagueSender : o.leagueProtected) = value;
      }
      continue;
    }

    if (name == "--standings") {
      const auto format = hasValue ? StandingsFormatNamed(value) : StandingsFormat::Ascii;
      if (!format) return fail("option '--standings' takes ascii, ansi, utf8 or json, not '" + value + "'");
      o.standings = true;
      o.standingsFormat = *format;
      continue;
    }

    if (name == "--socket" || name == "--connect" || name == "--unix" || name == "--device" ||
        name == "--console") {
      if (!needValue()) return fail("option '" + name + "' needs a value");
      if (name == "--console") {
        if (value.empty()) return fail("option '--console' needs a terminal's path");
        o.consoleTty = value;
        continue;
      }
      if (name == "--socket") {
        long fd = 0;
        if (!parseNumber(value, 0, INT_MAX, fd))
          return fail("option '--socket' needs a file descriptor number, not '" + value + "'");
        o.socketFd = int(fd);
        if (auto e = transport(TransportOption::Socket); !e.empty()) return fail(e);
      } else if (name == "--connect") {
        size_t colon = value.rfind(':');
        std::string host = colon == std::string::npos ? "" : value.substr(0, colon);
        long port = 0;
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        if (host.empty() || !parseNumber(std::string_view(value).substr(colon + 1), 1, 65535, port))
          return fail("option '--connect' needs HOST:PORT with a port from 1 to 65535, not '" + value + "'");
        o.connectHost = host;
        o.connectPort = int(port);
        if (auto e = transport(TransportOption::Connect); !e.empty()) return fail(e);
      } else if (name == "--unix") {
        if (value.empty()) return fail("option '--unix' needs a socket's path");
        o.unixPath = value;
        if (auto e = transport(TransportOption::Unix); !e.empty()) return fail(e);
      } else {
        if (value.empty()) return fail("option '--device' needs a serial device's path");
        o.devicePath = value;
        if (auto e = transport(TransportOption::Device); !e.empty()) return fail(e);
      }
      continue;
    }
    return fail("unrecognized option '" + name + "'");
  }

  if ((!o.leagueReceived.empty() || !o.leagueSender.empty() || !o.leagueProtected.empty()) && !o.leagueMerge)
    return fail("options '--received', '--sender' and '--protected' go with '--league-merge'");
  if (o.leagueMerge && !positional.empty())
    return fail("option '--league-merge' takes no drop file (a received file goes after '--received=')");
  if (o.standings && !positional.empty())
    return fail("option '--standings' takes no drop file (its format goes after '=', as in --standings=json)");
  if (!positional.empty()) {
    std::string drop = positional[0];
    size_t first = drop.find_first_not_of(' ');
    o.dropFileName = first == std::string::npos ? "" : drop.substr(first);
    o.dropFilePath = upperAscii(o.dropFileName);
    if (positional.size() > 1) {
      std::string config;
      for (size_t k = 1; k < positional.size(); ++k) {
        if (k > 1) config += ' ';
        config += positional[k];
      }
      o.configPath = config;
    }
  }
  return parsed;
}

bool NamesNoDropFile(const std::vector<std::string>& args) {
  bool dropFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      dropFile = dropFile || i + 1 < args.size();
      break;
    }
    if (arg == "--local") return true;
    if (arg.size() < 2 || arg[0] != '-') {
      dropFile = true;
      continue;
    }
    // An option that takes its value as the next argument.
    if (arg == "--socket" || arg == "--connect" || arg == "--unix" || arg == "--device" || arg == "--console") ++i;
  }
  return !dropFile;
}

bool NamesDoorCommand(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--check" || arg == "--help" || arg == "--version" || arg == "--standings" || arg == "--league-merge" ||
        arg.rfind("--standings=", 0) == 0 || arg.rfind("--check=", 0) == 0 || arg.rfind("--help=", 0) == 0 ||
        arg.rfind("--version=", 0) == 0)
      return true;
  }
  return false;
}

std::string UsageText() {
  return "Usage: vorda [OPTION]... [DROPFILE [CONFIG]]\n"
         "The daily word-grid game, run as a door of a BBS.\n"
         "\n" +
         Wrapped("DROPFILE is the drop file the BBS wrote for the caller (" + KnownDropFileNames() +
                 "); without it the door runs in local mode for the sysop.  CONFIG is the configuration file "
                 "(default VORDA.CFG); everything after DROPFILE counts, joined by blanks.") +
         "\n"
         "Where the caller is (default: as the drop file says):\n"
         "  --stdio              on standard input and output\n"
         "  --socket=FD          on an inherited stream socket\n"
         "  --connect=HOST:PORT  connect back to the BBS over TCP\n"
         "  --unix=PATH          connect back over a Unix-domain socket\n"
         "  --device=PATH        on a serial device with a modem\n"
         "  --telnet             speak the telnet protocol on the caller's stream\n"
         "  --utf8               the caller's terminal is UTF-8, not code page 437\n"
         "  --console=TTY        show the sysop's console on this terminal\n"
         "  --local              the sysop plays at this terminal: without it a drop\n"
         "                       file whose port is 0 and that names no line means\n"
         "                       the caller is on standard input and output\n"
         "\n"
         "Other options:\n"
         "  --check              run the start-up's checks without starting a call:\n"
         "                       show what the door reads from its files and whether\n"
         "                       it would start, then exit\n"
         "  --standings[=FORMAT] print this week's standings from the score file in the\n"
         "                       working directory, then exit; FORMAT is ascii (the\n"
         "                       default), ansi, utf8 or json\n"
         "  --standings=league[:FORMAT]  print the league's standings this board last\n"
         "                       took in\n"
         "  --league-merge       do the league's work of this board (take the hub's\n"
         "                       standings in, send this board's results) or of the\n"
         "                       hub (merge the boards' packets), then exit; from\n"
         "                       the mailer's exec hook with --received=FILE\n"
         "                       --sender=ADDRESS --protected=0|1\n"
         "  --help               show this help, then exit\n"
         "  --version            show the version, then exit\n"
         "\n"
         "To try a BBS's command line by hand, run it in the game's directory, as\n"
         "the user the BBS runs as, with --check in front: it shows what the door\n"
         "reads from the drop file and its files, the transport it would use and\n"
         "the name the caller plays under, and ends with \"the door would start: yes\"\n"
         "or \"the door would not start:\" and the cause.  It writes nothing.\n"
         "\n"
         "Messages for the sysop go to vorda.log in the working directory (to the\n"
         "system log when vorda.log cannot be written), never to the caller.\n"
         "\n"
         "Exit status: a door started by a BBS always exits with 0.  --check,\n"
         "--standings, --league-merge, --help and --version exit with 0 when done,\n"
         "1 when the door would not start, the score file is missing or damaged or\n"
         "the league's work could not be done, and 2 for a usage error (the message\n"
         "on standard error, nothing on standard output).\n";
}

std::string VersionText() { return "vorda " VORDA_VERSION "\n"; }

std::string UsageHint() { return "Try 'vorda --help' for more information.\n"; }

}  // namespace vorda
