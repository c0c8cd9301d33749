#include "session/check.h"

#include <ostream>

#include "game/dictionary.h"
#include "records/records.h"
#include "session/config.h"

namespace vorda {

namespace {

void field(std::string& out, const char* name, const std::string& value) {
  out += name;
  out += ": ";
  out += value;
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

std::string DescribeSession(const DoorSession& s) {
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
  field(out, "remote", s.remote() ? "yes" : "no");
  return out;
}

void RunCheck(const StartupResult& startup, std::ostream& out, std::ostream& err) {
  out << DescribeSession(startup.session);
  out << "configPath: " << startup.configPath << '\n';
  CheckConfigSection(startup.configPath, out, err);
  if (auto config = readConfig(startup.configPath)) {
    for (const std::string& line : DictionaryReport(config->dictionaryDir)) out << line << '\n';
  }
  for (const std::string& line : DataFilesReport()) out << line << '\n';
  // Further sections, one line each.
  out << std::flush;
}

}  // namespace vorda
