// The configuration file: each line's rule, and the files the door cannot use.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "session/config.h"

namespace vorda {
namespace {

// Index i holds line i + 1 of the file, and thirteen lines are the fewest ParseConfig accepts.
// Each call returns a new vector, so a test can change its copy without touching another's.
std::vector<std::string> sampleLines() {
  return {"free", "Night Owl BBS", "Ann", "Lee", "free", "2", "0", "0", "3", "BULL.TXT", "BULL.COL", "NO", "DICT"};
}

// One changed line and the setting it should give. line counts from 1 as the file's documentation
// does, and field turns the setting into text so that numbers and strings share one table.
struct LineCase {
  int line;
  std::string text;
  std::function<std::string(const DoorConfig&)> field;
  std::string expected;
};

std::string games(const DoorConfig& c) { return std::to_string(c.GamesPerDay); }
std::string repeats(const DoorConfig& c) { return std::to_string(c.lastGameRepeats); }
std::string irq(const DoorConfig& c) { return std::to_string(c.irqNumber); }
std::string wildcards(const DoorConfig& c) { return std::to_string(c.WildcardCount); }
std::string dict(const DoorConfig& c) { return c.dictionaryDir; }
std::string sound(const DoorConfig& c) { return c.localSound; }
std::string sysop(const DoorConfig& c) { return c.sysopName; }
std::string bbs(const DoorConfig& c) { return c.bbsName; }
std::string ascii(const DoorConfig& c) { return c.asciiBulletinPath; }

TEST(ParseConfig, EachLineFollowsItsRule) {
  // Numbers are rounded, then held in range: games per day stay within 1 to 3 and wildcards within
  // 1 to 7, while text that is no number, such as "three", gives 1. The interrupt number stops at
  // 32767, the largest signed 16-bit value. The dictionary directory gains a backslash unless it
  // already ends in one, so an empty line becomes a lone backslash.
  const LineCase cases[] = {
      {6, "5", games, "3"},
      {6, "0", games, "1"},
      {6, "three", games, "1"},
      {6, "2.5", games, "2"},  // halves go to the even neighbour
      {6, "1.5", games, "2"},
      {6, "  2 games", games, "2"},
      {6, "-1", games, "1"},
      {7, "9", repeats, "3"},
      {7, "-4", repeats, "-4"},  // no lower limit
      {8, "5", irq, "5"},
      {8, "99999", irq, "32767"},
      {9, "9", wildcards, "7"},
      {9, "-3", wildcards, "1"},
      {9, "0", wildcards, "1"},
      {9, "4.4", wildcards, "4"},
      {13, "C:\\DICT", dict, "C:\\DICT\\"},
      {13, "C:\\DICT\\", dict, "C:\\DICT\\"},
      {13, "HOME", dict, "HOME\\"},
      {13, "", dict, "\\"},
      {12, "yes", sound, "YES"},
      {12, "Yes ", sound, "YES "},
      {3, "JOHN    ", sysop, "JOHN Lee"},
      {2, "  The Owl  ", bbs, "  The Owl  "},
      {10, "None", ascii, "None"},  // kept as written: only NONE and none switch it off
  };
  for (const LineCase& c : cases) {
    // Starting from the sample again for each case keeps one case's change out of the next.
    std::vector<std::string> lines = sampleLines();
    lines[size_t(c.line - 1)] = c.text;
    std::optional<DoorConfig> config = ParseConfig(lines);
    // An empty optional must not be dereferenced, so this check has to stop the test.
    ASSERT_TRUE(config);
    EXPECT_EQ(c.field(*config), c.expected) << "line " << c.line << " \"" << c.text << "\"";
  }
}

// Blanks at the end of each line go before the two are joined by one space. That space stays even
// when the second line is empty, which is why "ann" and "" give "ann " and not "ann".
TEST(ParseConfig, SysopNameLinesAreJoinedAsWritten) {
  std::vector<std::string> lines = sampleLines();
  lines[2] = "JOHN   ";
  lines[3] = "SMITH  ";
  EXPECT_EQ(ParseConfig(lines)->sysopName, "JOHN SMITH");
  lines[2] = "ann";
  lines[3] = "";
  EXPECT_EQ(ParseConfig(lines)->sysopName, "ann ");
}

TEST(ParseConfig, LinesAfterThirteenAreIgnoredAndFewerAreMissing) {
  std::vector<std::string> lines = sampleLines();
  lines.push_back("extra");
  ASSERT_TRUE(ParseConfig(lines));
  EXPECT_EQ(ParseConfig(lines)->dictionaryDir, "DICT\\");

  // The number reported is the first line that is absent: 0 lines give 1, 5 give 6 and 12 give 13.
  for (size_t count : {size_t(0), size_t(5), size_t(12)}) {
    int missing = 0;
    EXPECT_FALSE(ParseConfig(std::vector<std::string>(lines.begin(), lines.begin() + long(count)), &missing));
    EXPECT_EQ(missing, int(count) + 1);
  }
}

// Gives each test an empty working directory, so that the bare file names in the tests resolve
// there. The process number in its name keeps parallel runs apart.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("vorda-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leave the directory before deleting it, or the process would be left in a working directory
    // that no longer exists.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static void write(const std::string& name, const std::string& content) {
    // Binary mode keeps CR LF and Ctrl-Z exactly as given. The temporary stream closes at the end
    // of the statement, so the file is complete before a test reads it.
    std::ofstream(name, std::ios::binary) << content;
  }
  std::filesystem::path old_, dir_;
};

TEST_F(ConfigFile, ReadsDosLineEndsUpToCtrlZ) {
  std::string content;
  for (const std::string& line : sampleLines()) content += line + "\r\n";
  write("VORDA.CFG", content + "\x1a");
  std::string error;
  // The file was written in upper case and is asked for in lower case, so the lookup has to ignore
  // case where the file system does not.
  std::optional<DoorConfig> config = readConfig("vorda.cfg", &error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->bbsName, "Night Owl BBS");
  EXPECT_EQ(config->sysopName, "Ann Lee");
  EXPECT_EQ(config->GamesPerDay, 2);
  EXPECT_EQ(config->WildcardCount, 3);
  EXPECT_EQ(config->colorBulletinPath, "BULL.COL");
  EXPECT_EQ(config->dictionaryDir, "DICT\\");
}

TEST_F(ConfigFile, MissingOrShortFileNamesTheFileAndTheLine) {
  std::string error;
  EXPECT_FALSE(readConfig("NOPE.CFG", &error));
  EXPECT_NE(error.find("NOPE.CFG"), std::string::npos) << error;

  // The line end after the twelfth line does not begin a thirteenth, so this file is still one
  // line short.
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += sampleLines()[size_t(i)] + "\n";
  write("SHORT.CFG", twelve);
  EXPECT_FALSE(readConfig("SHORT.CFG", &error));
  EXPECT_NE(error.find("SHORT.CFG"), std::string::npos) << error;
  EXPECT_NE(error.find("line 13"), std::string::npos) << error;

  // An empty line 13 needs its own line end.
  write("EMPTY13.CFG", twelve + "\n");
  std::optional<DoorConfig> config = readConfig("EMPTY13.CFG", &error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->dictionaryDir, "\\");
}

TEST(DescribeConfig, ListsEverySettingByWhatItDoesAndItsLine) {
  std::vector<std::string> lines = sampleLines();
  lines[1] = "Night\x1b[2JOwl";  // shown, never sent to the sysop's terminal as a sequence
  EXPECT_EQ(DescribeConfig(*ParseConfig(lines)),
            "BBS name (line 2): Night?[2JOwl\n"
            "sysop's name (lines 3 and 4): Ann Lee\n"
            "games per turn (line 6): 2\n"
            "extra count of a call's last game (line 7): 0\n"
            "serial port's interrupt line (line 8): 0\n"
            "wildcards per day (line 9): 3\n"
            "ASCII bulletin (line 10): BULL.TXT\n"
            "colour bulletin (line 11): BULL.COL\n"
            "local sound (line 12): NO\n"
            "dictionary directory (line 13): DICT\\\n");
}

}  // namespace
}  // namespace vorda
