#include "session/check.h"

#include <cstdint>
#include <string_view>

#include "game/dictionary.h"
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

// Where a drop file of the session's kind holds each value the door takes;
// null for a value the kind does not give, which the door then supplies.
struct Sources {
  const char* name;
  const char* speed;
  const char* port;
  const char* graphics;
  const char* minutes;
};

Sources sourcesOf(const DoorSession& s) {
  switch (s.dropFileKind) {
    case DropFileKind::Dorinfo: return {"lines 7 and 8", "line 5", "line 4", "line 10", "line 12"};
    case DropFileKind::DoorSys: return {"line 10", "line 2", "line 1", "line 20", "line 19"};
    case DropFileKind::InfoBbs: return {"line 1", "line 2", "lines 3 and 5", "line 8", "line 7"};
    case DropFileKind::CallInfo: return {"line 1", "line 2", "lines 28 and 29", "line 6", "line 5"};
    case DropFileKind::SfDat: return {"line 2", "line 5", "line 6", "line 10", "line 7"};
    case DropFileKind::ChainTxt: return {"line 3", "line 20", "line 21", "line 14", "line 16, seconds as minutes"};
    case DropFileKind::PcBoard:
      return {"bytes 85 to 109", "bytes 19 to 23", "byte 126", "byte 12", "bytes 110 and 111"};
    case DropFileKind::DobbsBat: return {nullptr, "line 1, word 2", "line 1, word 3", nullptr, nullptr};
    case DropFileKind::Door32Sys:
      return {s.door32Alias ? "line 7" : "line 6", "line 3", "lines 1 and 2", "line 10", "line 9"};
    case DropFileKind::Local:
    case DropFileKind::Unrecognised:
      break;
  }
  return {"", "", "", "", ""};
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
  const Sources at = sourcesOf(s);
  std::string out;
  field(out, "drop file", local ? "none (local mode)" : s.dropFileName + " (" + kind + ")");
  field(out, "caller's name" + from(at.name), s.userName);
  field(out, "connect speed" + from(at.speed), s.connectSpeed);
  field(out, "port" + from(at.port), s.commPort);
  field(out, "graphics" + from(at.graphics), s.graphics);
  field(out, "minutes left" + from(at.minutes), s.minutesLeft);
  field(out, "transport named by the drop file", DescribeTransport(s.transport));
  if (s.dropFileKind == DropFileKind::Door32Sys) {
    field(out, "comm type (DOOR32.SYS line 1)", std::to_string(s.door32CommType));
    field(out, "handle (DOOR32.SYS line 2)", std::to_string(s.door32Handle));
  }
  field(out, "caller on a line", remote ? "yes" : "no");
  return out;
}

std::string DescribePlayer(const DoorSession& s) {
  const char* from = "";
  switch (s.dropFileKind) {
    case DropFileKind::Local: from = "local mode"; break;
    case DropFileKind::Dorinfo: from = "DORINFO lines 7 and 8, first and last name"; break;
    case DropFileKind::DoorSys: from = "DOOR.SYS line 10, the real name"; break;
    case DropFileKind::InfoBbs: from = "INFO.BBS line 1"; break;
    case DropFileKind::CallInfo: from = "CALLINFO.BBS line 1"; break;
    case DropFileKind::SfDat: from = "SFxxx.DAT line 2"; break;
    case DropFileKind::ChainTxt: from = "CHAIN.TXT line 3, the real name"; break;
    case DropFileKind::PcBoard: from = "PCBOARD.SYS, the user's name"; break;
    case DropFileKind::DobbsBat: from = "DOBBS.BAT names nobody"; break;
    case DropFileKind::Door32Sys: {
      from = s.door32Alias ? "DOOR32.SYS line 7, the alias" : "DOOR32.SYS line 6, the real name: line 7 has no alias";
      break;
    }
    case DropFileKind::Unrecognised: break;
  }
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
  CheckLeagueSection(out, err);
  // Further sections, one line each.
}

}  // namespace vorda
