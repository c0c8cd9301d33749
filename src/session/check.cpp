#include "session/check.h"

#include <cstdint>
#include <ostream>
#include <string_view>

#include "game/dictionary.h"
#include "records/records.h"
#include "records/score_file.h"
#include "session/config.h"
#include "session/door.h"

namespace vorda {

namespace {

// A text from outside as the report shows it: the drop file's values come
// from the BBS and the caller (a name may hold anything), and the report
// goes to the sysop's terminal, where a control character would start a
// terminal sequence; each shows as "?", as on the standings page.
std::string shown(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

void field(std::string& out, const char* name, std::string_view value) {
  out += name;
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
  std::string out;
  field(out, "dropFilePath", s.dropFilePath);
  field(out, "dropFileKind", std::to_string(int(s.dropFileKind)));
  field(out, "userName", s.userName);
  field(out, "connectSpeed", s.connectSpeed);
  field(out, "commPort", s.commPort);
  field(out, "graphics", s.graphics);
  field(out, "minutesLeft", s.minutesLeft);
  field(out, "transport", DescribeTransport(s.transport));
  if (s.dropFileKind == DropFileKind::Door32Sys) {
    field(out, "door32CommType", std::to_string(s.door32CommType));
    field(out, "door32Handle", std::to_string(s.door32Handle));
  }
  field(out, "remote", remote ? "yes" : "no");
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

void RunCheck(const StartupResult& startup, std::ostream& out, std::ostream& err) {
  out << DescribeSession(startup.session, CallerIsRemote(startup));
  std::string config;
  field(config, "configPath", startup.configPath);
  out << config;
  CheckConfigSection(startup.configPath, out, err);
  if (auto config = readConfig(startup.configPath)) {
    for (const std::string& line : DictionaryReport(config->dictionaryDir)) out << line << '\n';
  }
  for (const std::string& line : DataFilesReport()) out << line << '\n';
  out << DescribePlayer(startup.session);
  // Further sections, one line each.
  out << std::flush;
}

}  // namespace vorda
