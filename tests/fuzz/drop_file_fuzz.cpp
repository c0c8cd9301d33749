// Reads arbitrary bytes as a drop file of every kind and as the door's
// configuration file, and checks what must hold whatever they contain: no
// crash or undefined behaviour, a file refused leaves the session as it
// was with a message for the sysop, and every field read is one the kind
// can give (a port of one character, a speed ending in " Baud", graphics
// from a kind's few values, a transport with a sound descriptor, limits
// kept in the configuration).
//
// Input: the whole of it is the file's content.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "session/config.h"
#include "session/drop_file.h"

namespace {

using vorda::DropFileKind;
using vorda::DropTransportKind;

// Names the invariant that broke, then stops for libFuzzer to report.
void check(bool ok, unsigned line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %u\n", line);
  std::abort();
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool isInteger(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  return !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool oneOf(const std::string& value, std::initializer_list<std::string_view> allowed) {
  for (std::string_view a : allowed)
    if (value == a) return true;
  return false;
}

// The fields a kind sets; a kind reading lines never lets a line end or
// the DOS end-of-file mark into a field.
void checkFields(const vorda::DoorSession& s, DropFileKind kind) {
  const vorda::DoorSession defaults;
  if (vorda::DropFileKindRowOf(kind)->layout == vorda::DropFileLayout::Lines)
    for (const std::string* field : {&s.userName, &s.connectSpeed, &s.commPort, &s.graphics, &s.minutesLeft})
      check(field->find_first_of("\r\n\x1A") == std::string::npos);
  if (kind != DropFileKind::DoorSys && kind != DropFileKind::Door32Sys) check(s.transport == defaults.transport);
  // Only WWIV's DOOR32.SYS is read otherwise than its kind says: line 9 in seconds.
  if (!s.dropFileMend.empty()) check(kind == DropFileKind::Door32Sys && isInteger(s.minutesLeft));
  if (kind != DropFileKind::Door32Sys)
    check(s.door32CommType == defaults.door32CommType && s.door32Handle == defaults.door32Handle);

  switch (kind) {
    case DropFileKind::Dorinfo:
      check(s.commPort.size() <= 1);
      check(s.userName.find(' ') != std::string::npos);
      break;
    case DropFileKind::DoorSys:
      check(s.commPort.size() <= 1);
      check(endsWith(s.connectSpeed, " Baud"));
      check(oneOf(s.graphics, {"1", ""}));
      if (s.transport.kind == DropTransportKind::Socket || s.transport.kind == DropTransportKind::Handle)
        check(s.transport.handle >= 0);
      else
        check(s.transport.handle == -1);
      break;
    case DropFileKind::InfoBbs:
    case DropFileKind::SfDat:
      check(oneOf(s.graphics, {"1", ""}));
      if (kind == DropFileKind::SfDat) check(endsWith(s.connectSpeed, " Baud"));
      break;
    case DropFileKind::CallInfo:
      check(s.commPort.size() <= 1);
      check(oneOf(s.graphics, {"1", ""}));
      check(!s.connectSpeed.empty());
      break;
    case DropFileKind::ChainTxt:
      check(isInteger(s.minutesLeft));
      break;
    case DropFileKind::PcBoard:
      check(s.commPort.size() == 1);
      check(s.connectSpeed.size() <= 5 && s.userName.size() <= 25);
      check(!endsWith(s.connectSpeed, " ") && !endsWith(s.userName, " "));
      check(isInteger(s.minutesLeft) && std::stoi(s.minutesLeft) >= -32768 && std::stoi(s.minutesLeft) <= 32767);
      check(oneOf(s.graphics, {"1", ""}));
      break;
    case DropFileKind::DobbsBat:
      check(s.userName == "Unknown" && s.graphics == "1" && s.minutesLeft == "180");
      check(s.connectSpeed.find(' ') == std::string::npos);
      break;
    case DropFileKind::Door32Sys:
      check(oneOf(s.graphics, {"0", "1", "2"}));
      check(endsWith(s.connectSpeed, " Baud"));
      check(s.commPort == (s.door32CommType == 0 ? "0" : std::to_string(s.door32Handle)));
      if (s.door32CommType == 1) check(s.transport == vorda::DropTransport{DropTransportKind::Handle, s.door32Handle});
      else if (s.door32CommType == 2) check(s.transport == vorda::DropTransport{DropTransportKind::Socket, s.door32Handle});
      else check(s.transport == defaults.transport);
      break;
    case DropFileKind::Local:
    case DropFileKind::Unrecognised:
      check(false);  // never read: ParseDropFile refuses them
  }
}

bool sameSession(const vorda::DoorSession& a, const vorda::DoorSession& b) {
  return a.userName == b.userName && a.connectSpeed == b.connectSpeed && a.commPort == b.commPort &&
         a.graphics == b.graphics && a.minutesLeft == b.minutesLeft && a.dropFilePath == b.dropFilePath &&
         a.dropFileKind == b.dropFileKind && a.transport == b.transport && a.door32CommType == b.door32CommType &&
         a.door32Handle == b.door32Handle;
}

void checkDropFile(std::string_view content, DropFileKind kind) {
  vorda::DoorSession session;
  session.dropFileKind = kind;
  session.dropFilePath = "C:\\BBS\\DROP";
  const vorda::DoorSession before = session;
  std::string error;
  if (!vorda::ParseDropFile(session, content, &error)) {
    check(sameSession(session, before));
    check(error.rfind("ERROR: ", 0) == 0);
    return;
  }
  check(session.dropFileKind == kind && session.dropFilePath == before.dropFilePath);
  checkFields(session, kind);
}

// The configuration as the door reads it from its file, without the file.
void checkConfig(std::string_view content) {
  if (size_t eof = content.find('\x1a'); eof != std::string_view::npos) content = content.substr(0, eof);
  const auto lines = vorda::splitLineViews(content);
  int missing = 0;
  const auto config = vorda::ParseConfig(lines, &missing);
  if (!config) {
    check(lines.size() < 13 && missing == int(lines.size()) + 1);
    return;
  }
  check(config->GamesPerDay >= 1 && config->GamesPerDay <= 3);
  check(config->lastGameRepeats >= -32768 && config->lastGameRepeats <= 3);
  check(config->WildcardCount >= 1 && config->WildcardCount <= 7);
  check(endsWith(config->dictionaryDir, "\\"));
  check(config->localSound.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);
  check(config->sysopName.find(' ') != std::string::npos && !endsWith(config->sysopName, "  "));
  check(!vorda::DescribeConfig(*config).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  // Every kind of the table, and the two that are no file.
  for (const vorda::DropFileKindRow& row : vorda::DropFileKinds()) checkDropFile(content, row.kind);
  checkDropFile(content, DropFileKind::Unrecognised);
  checkDropFile(content, DropFileKind::Local);
  checkConfig(content);
  return 0;
}
