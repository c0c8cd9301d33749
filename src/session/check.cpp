#include "session/check.h"

#include <cstdint>
#include <string_view>

#include "game/dictionary.h"
#include "records/records.h"
#include "records/score_file.h"
#include "session/config.h"
#include "session/door.h"
#include "session/drop_file.h"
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

void RunCheck(const StartupResult& startup, TextOut& out, TextOut& err) {
  out << DescribeSession(startup.session, CallerIsRemote(startup));
  std::string config;
  field(config, "configuration file", startup.configPath);
  out << config;
  CheckConfigSection(startup.configPath, out, err);
  if (auto config = readConfig(startup.configPath)) {
    for (const std::string& line : DictionaryReport(config->dictionaryDir)) out << line << '\n';
  }
  for (const std::string& line : DataFilesReport()) out << line << '\n';
  out << DescribePlayer(startup.session);
  // Further sections, one line each.
}

}  // namespace vorda
