#pragma once
// The door's configuration file (VORDA.CFG, 13 lines the sysop writes once).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_out.h"

namespace vorda {

struct DoorConfig {
  std::string bbsName;            // line 2, as written
  std::string sysopName;          // lines 3 and 4, trailing blanks removed, joined by one blank
  int GamesPerDay = 1;            // line 6, 1..3
  int lastGameRepeats = 0;        // line 7, at most 3; read and kept, but every game counts once
  int16_t irqNumber = 0;          // line 8; 0 = the port's usual line
  int WildcardCount = 1;          // line 9, 1..7
  std::string asciiBulletinPath;  // line 10; "NONE" or "none": not written
  std::string colorBulletinPath;  // line 11; "NONE" or "none": not written
  std::string localSound;         // line 12, upper-cased; "YES" rings the bells locally too
  std::string dictionaryDir;      // line 13, ending in "\"; "HOME\" is the working directory
};

// The configuration read from the lines of the file.  Nothing when the file
// has fewer than 13 lines; *missingLine is then the first line it lacks.
std::optional<DoorConfig> ParseConfig(const std::vector<std::string>& lines, int* missingLine = nullptr);
std::optional<DoorConfig> ParseConfig(const std::vector<std::string_view>& lines, int* missingLine = nullptr);

// Opens the configuration file, reads lines 1 to 13, fills DoorConfig.  A
// file that cannot be read or that is too short gives nothing, and *error a
// message for the sysop naming the file (and the line it lacks).
std::optional<DoorConfig> readConfig(std::string_view path, std::string* error = nullptr);

// Every field as "name: value", one a line (LF), for the installation check.
std::string DescribeConfig(const DoorConfig& config);

// The check report's configuration section: every field to `out`, or
// nothing, with the reason the file cannot be used in `error`.
std::optional<DoorConfig> CheckConfigSection(std::string_view path, TextOut& out, std::string& error);

}  // namespace vorda
