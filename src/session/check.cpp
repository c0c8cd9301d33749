#include "session/check.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/dictionary.h"
#include "platform/cp437.h"
#include "platform/real_platform.h"
#include "records/records.h"
#include "records/score_file.h"
#include "session/config.h"
#include "session/door.h"
#include "session/drop_file.h"
#include "session/league.h"
#include "session/text_helpers.h"

namespace vorda {

namespace {

// A text from outside as the report shows it: the drop file's values come
// from the BBS and the caller (a name may hold anything), and the report
// goes to the sysop's terminal, where a control character would start a
// terminal sequence; each shows as "?", as on the standings page.
std::string shown(std::string_view text) { return ControlsShown(text); }

void field(std::string& out, std::string_view label, std::string_view value) {
  out += label;
  out += ": ";
  out += shown(value);
  out += '\n';
}

}  // namespace

std::string DescribeTransport(const DropTransport& t) {
  switch (t.kind) {
    case DropTransportKind::None: return "none";
    case DropTransportKind::Stdio: return "stdio";
    case DropTransportKind::Socket: return "socket " + std::to_string(t.handle);
    case DropTransportKind::Handle: return "handle " + std::to_string(t.handle);
  }
  return "none";
}

std::string DescribeSession(const DoorSession& s, bool remote) {
  const bool local = s.dropFileKind == DropFileKind::Local;
  const std::string kind = DropFileKindName(s.dropFileKind);
  // " (DOOR.SYS line 10)", " (not in DOBBS.BAT)", or " (local mode)"
  // without a drop file.
  auto from = [&](const char* where) {
    if (local) return std::string(" (local mode)");
    return where ? " (" + kind + " " + where + ")" : " (not in " + kind + ")";
  };
  const DropFileKindRow* row = DropFileKindRowOf(s.dropFileKind);
  DropFileSources at = row ? row->sources : DropFileSources{"", "", "", "", ""};
  if (row && s.door32Alias && row->aliasName) at.name = row->aliasName;
  std::string out;
  field(out, "drop file", local ? "none (local mode)" : s.dropFileName + " (" + kind + ")");
  field(out, "caller's name" + from(at.name), s.userName);
  field(out, "connect speed" + from(at.speed), s.connectSpeed);
  field(out, "port" + from(at.port), s.commPort);
  field(out, "graphics" + from(at.graphics), s.graphics);
  field(out, "minutes left" + from(at.minutes), s.minutesLeft);
  field(out, "transport named by the drop file", DescribeTransport(s.transport));
  if (!s.dropFileMend.empty()) field(out, "read for its BBS (" + kind + ")", s.dropFileMend);
  if (row && row->details) out += row->details(s);
  field(out, "caller on a line", remote ? "yes" : "no");
  return out;
}

std::string DescribePlayer(const DoorSession& s) {
  const DropFileKindRow* row = DropFileKindRowOf(s.dropFileKind);
  const char* from = s.dropFileKind == DropFileKind::Local ? "local mode" : "";
  if (row) from = s.door32Alias && row->aliasPlayer ? row->aliasPlayer : row->player;
  // The name as the score file keeps it: its row is found by these letters.
  std::string name = StoredName(s.userName);
  name.erase(name.find_last_not_of(' ') + 1);
  return "plays as: " + shown(name) + " (" + from + ")\n";
}

std::string DescribeChosenTransport(const StartupResult& start) {
  using Kind = TransportChoice::Kind;
  const TransportChoice choice = ChooseTransport(start);
  const CommandLineOptions& o = start.options;
  const DropFileKindRow* row = DropFileKindRowOf(start.session.dropFileKind);
  const std::string dropFile = row ? row->name : "the drop file";
  // Where the choice comes from: an option, the drop file, or neither.
  auto from = [&](const char* option) {
    if (o.transport != TransportOption::None) return std::string(" (") + option + ")";
    if (start.session.transport.kind != DropTransportKind::None) return " (named by " + dropFile + ")";
    if (start.session.commPort != "0") return " (" + dropFile + " names a port but no line)";
    return " (" + dropFile + " names no line and its port is 0, and there is no --local)";
  };
  std::string text;
  switch (choice.kind) {
    case Kind::None: return "none: local mode, the sysop plays at this terminal";
    case Kind::Stdio: text = "standard input and output" + from("--stdio"); break;
    case Kind::Socket: text = "socket " + std::to_string(choice.socketFd) + from("--socket"); break;
    case Kind::Connect: text = "a connection to " + choice.address + from("--connect"); break;
    case Kind::Unix: text = "a connection to the Unix socket " + choice.address + from("--unix"); break;
    case Kind::Device: text = "the serial device " + choice.address + from("--device"); break;
  }
  if (choice.telnet) text += ", speaking telnet";
  if (choice.utf8) text += ", in UTF-8";
  return text;
}

namespace {

// What the check found that would stop the door, and what the next call
// mends or that makes a poorer game, each told on standard error as it is
// found (shown as the log shows it: a control character as its picture).
class Findings {
 public:
  explicit Findings(TextOut& err) : err_(err) {}
  void fault(std::string text) {
    err_ << cp437ToUtf8(text, true) << '\n';
    faults_.push_back(std::move(text));
  }
  void warning(const std::string& text) { err_ << "vorda: warning: " << cp437ToUtf8(text, true) << '\n'; }
  // The report's last line: "the door would start: yes", or no and the
  // first cause (without its "ERROR: " and its full stop).
  std::string verdict() const {
    if (faults_.empty()) return "the door would start: yes\n";
    std::string cause = faults_.front();
    for (std::string_view prefix : {"ERROR: ", "VORDA: "})
      if (cause.rfind(prefix, 0) == 0) cause.erase(0, prefix.size());
    if (!cause.empty() && cause.back() == '.') cause.pop_back();
    std::string more;
    if (faults_.size() > 1) more = " (and " + std::to_string(faults_.size() - 1) + " more on standard error)";
    return "the door would not start: " + shown(cause) + more + "\n";
  }
  bool ok() const { return faults_.empty(); }

 private:
  TextOut& err_;
  std::vector<std::string> faults_;
};

}  // namespace

int RunCheck(const CommandLineOptions& options, const LocalDateTime& now, TextOut& out, TextOut& err) {
  Findings found(err);
  std::string error;
  std::vector<std::string> notes;
  const std::optional<DoorSession> session = SessionFromDropFile(options.dropFileName, &error, &notes);
  for (const std::string& note : notes) found.warning(note);

  // The drop file and the line the caller would be on.
  std::optional<StartupResult> start;
  if (session) {
    start = StartupFor(options, *session, now);
    out << DescribeSession(start->session, CallerIsRemote(*start));
    std::string line;
    field(line, "transport the door will use", DescribeChosenTransport(*start));
    out << line;
    switch (checkTransport(ChooseTransport(*start), error)) {
      case TransportCheck::Usable: break;
      case TransportCheck::NotOpenHere:
        found.warning(error + " in this check; at a call the BBS must hand it to the door");
        break;
      case TransportCheck::Refused: found.fault("VORDA: the caller's line cannot be used: " + error); break;
    }
  } else {
    std::string line;
    field(line, "drop file", options.dropFileName);
    out << line;
    found.fault(error);
  }

  // The configuration and the word lists it names.
  std::string config;
  field(config, "configuration file", options.configPath);
  out << config;
  std::string configError;
  if (auto read = CheckConfigSection(options.configPath, out, configError)) {
    for (const std::string& line : DictionaryReport(read->dictionaryDir)) {
      out << shown(line) << '\n';
      if (line.rfind("dictionary ", 0) == 0 && line.find(": cannot be read") != std::string::npos)
        found.warning("no word of that letter scores: " + line);
    }
  } else {
    found.fault(configError);
  }

  // The game directory, as the start-up tries it.
  for (const std::string& line : DataFilesReport()) out << shown(line) << '\n';
  const GameDirectoryTroubles troubles = CheckGameDirectory(ComputeCallDates(now));
  for (const std::string& why : troubles.faults) found.fault(why);
  for (const std::string& why : troubles.warnings) found.warning(why);

  if (start) out << DescribePlayer(start->session);
  // The league's trouble never stops a call (the board then plays on its own).
  CheckLeagueSection(out, err);
  // Further sections, one line each.
  out << found.verdict();
  return found.ok() ? 0 : 1;
}

}  // namespace vorda
