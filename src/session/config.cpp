#include "session/config.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "session/text_helpers.h"
#include "terminal/text_helpers.h"

namespace vorda {

namespace {

constexpr int kConfigLines = 13;

// What each line holds, for the sysop's message about a short file (the
// texts themselves, so that no table of pointers needs relocating at start).
constexpr char kLineMeaning[kConfigLines + 1][40] = {
    "",
    "a free first line",
    "the BBS name",
    "the sysop's first name",
    "the sysop's last name",
    "a free fifth line",
    "the games per day",
    "the extra count of a call's last game",
    "the serial port's interrupt line",
    "the wildcards per day",
    "the ASCII bulletin path",
    "the colour bulletin path",
    "the local sound switch",
    "the dictionary directory",
};

std::string_view trimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

int clampWhole(std::string_view text, int low, int high) {
  return int(std::clamp<int64_t>(WholeNumber(text), low, high));
}

}  // namespace

std::optional<DoorConfig> ParseConfig(const std::vector<std::string>& lines, int* missingLine) {
  return ParseConfig(std::vector<std::string_view>(lines.begin(), lines.end()), missingLine);
}

std::optional<DoorConfig> ParseConfig(const std::vector<std::string_view>& lines, int* missingLine) {
  if (lines.size() < size_t(kConfigLines)) {
    if (missingLine) *missingLine = int(lines.size()) + 1;
    return std::nullopt;
  }
  auto line = [&](int n) { return lines[size_t(n - 1)]; };

  DoorConfig c;
  c.bbsName = line(2);
  c.sysopName.append(trimRight(line(3))).append(" ").append(trimRight(line(4)));
  c.GamesPerDay = clampWhole(line(6), 1, 3);
  // Line 7 has no lower limit in the file's rules; the floor only keeps a
  // huge negative number inside an int.
  c.lastGameRepeats = clampWhole(line(7), -32768, 3);
  c.irqNumber = WholeNumber16(line(8));
  c.WildcardCount = clampWhole(line(9), 1, 7);
  c.asciiBulletinPath = line(10);
  c.colorBulletinPath = line(11);
  c.localSound = upperAscii(std::string(line(12)));
  c.dictionaryDir = line(13);
  AddBackslash(c.dictionaryDir);
  return c;
}

std::optional<DoorConfig> readConfig(std::string_view path, std::string* error) {
  std::string reason;
  // Thirteen lines of names and numbers: no more of the file is read,
  // whatever its size.
  constexpr size_t kConfigReadBytes = 64 * 1024;
  std::optional<std::string> content = readFileStart(path, kConfigReadBytes, &reason);
  if (!content) {
    if (error) {
      // The file helpers' reason usually names the file already.
      *error = "VORDA: cannot read the configuration file";
      *error += reason.find(path) == std::string::npos ? " " + std::string(path) + ": " + reason : ": " + reason;
    }
    return std::nullopt;
  }
  // A DOS editor may end the file with Ctrl-Z; nothing after it is text.
  if (size_t eof = content->find('\x1a'); eof != std::string::npos) content->resize(eof);

  int missing = 0;
  // The lines are looked at where they lie in the file's text.
  std::optional<DoorConfig> config = ParseConfig(splitLineViews(*content), &missing);
  if (!config && error) {
    *error = "VORDA: the configuration file " + std::string(path) + " has only " + std::to_string(missing - 1) +
             " of its 13 lines; line " + std::to_string(missing) + " (" + kLineMeaning[missing] +
             ") is missing";
  }
  return config;
}

std::string DescribeConfig(const DoorConfig& c) {
  // Each setting by what it does and the line the sysop wrote it on.
  const std::pair<const char*, std::string> fields[] = {
      {"BBS name (line 2)", c.bbsName},
      {"sysop's name (lines 3 and 4)", c.sysopName},
      {"games per turn (line 6)", std::to_string(c.GamesPerDay)},
      {"extra count of a call's last game (line 7)", std::to_string(c.lastGameRepeats)},
      {"serial port's interrupt line (line 8)", std::to_string(c.irqNumber)},
      {"wildcards per day (line 9)", std::to_string(c.WildcardCount)},
      {"ASCII bulletin (line 10)", c.asciiBulletinPath},
      {"colour bulletin (line 11)", c.colorBulletinPath},
      {"local sound (line 12)", c.localSound},
      {"dictionary directory (line 13)", c.dictionaryDir},
  };
  std::string out;
  for (const auto& [label, value] : fields) out += std::string(label) + ": " + ControlsShown(value) + '\n';
  return out;
}

std::optional<DoorConfig> CheckConfigSection(std::string_view path, TextOut& out, std::string& error) {
  std::optional<DoorConfig> config = readConfig(path, &error);
  if (config) out << DescribeConfig(*config);
  return config;
}

}  // namespace vorda
