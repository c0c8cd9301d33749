#include "session/startup.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "session/kit_texts.h"

using namespace vorda;

namespace {

const std::string kFixtures = std::string(VORDA_SOURCE_DIR) + "/tests/session/dropfiles";
const LocalDateTime kWednesday{2026, 3, 4, 10, 0, 0};

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(kFixtures);
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  std::optional<StartupResult> start(std::string dropFilePath, std::string configPath = "VORDA.CFG") {
    CommandLineOptions options;
    options.dropFilePath = options.dropFileName = dropFilePath;
    options.configPath = configPath;
    console.clear();
    return RunStartup(options, kWednesday, console);
  }

  std::string console;
  std::filesystem::path old_;
};

TEST_F(Startup, NoDropFileIsLocalMode) {
  auto r = start("", "MY.CFG");
  ASSERT_TRUE(r);
  const DoorSession& s = r->session;
  EXPECT_EQ(s.dropFileKind, DropFileKind::Local);
  EXPECT_EQ(s.userName, "Unknown");
  EXPECT_EQ(s.connectSpeed, "0 BAUD,N,8,1");
  EXPECT_EQ(s.commPort, "0");
  EXPECT_EQ(s.graphics, "1");
  EXPECT_EQ(s.minutesLeft, "20");
  EXPECT_FALSE(s.remote());
  EXPECT_EQ(r->configPath, "MY.CFG");
  const KitSettings kit = BuildKitSettings(s, r->graphics, false);
  EXPECT_EQ(kit.statusBanner.substr(65), " (ANSI)  (DOS) ");  // columns 66 and 74
  EXPECT_EQ(kit.callerName, "Unknown");
  EXPECT_EQ(kit.port, 0);
  EXPECT_EQ(kit.emulation, Emulation::Ansi);
  EXPECT_EQ(kit.minutesLeft, 20);
  EXPECT_EQ(r->dates.Weekday, 4);
  EXPECT_EQ(console, "");
}

TEST_F(Startup, DropFileThatCannotBeUsedEndsWithTheMessage) {
  // Each message names the files as they are on disk.
  const std::string here = std::filesystem::canonical(kFixtures).string();
  const std::string above = std::filesystem::canonical(kFixtures + "/..").string();
  struct Case {
    const char* path;
    std::string message;
  } cases[] = {
      {"NOWHERE\\DOOR.SYS",
       "\nERROR: NOWHERE\\DOOR.SYS not found or BBS type not recognized: there is no file " + here +
           "/NOWHERE/DOOR.SYS.\n"},
      {"TWO\\DORINFO?.DEF", "\nERROR: the drop file TWO\\DORINFO?.DEF matches 2 files, " + here +
                                "/two/DORINFO1.DEF and " + here +
                                "/two/DORINFO2.DEF; a pattern is read only when it matches one file.\n"},
      {"TWO", "\nERROR: TWO not found or BBS type not recognized: there is no file " + here + "/two.\n"},  // a directory
      {"../STARTUP_TEST.CPP", "\nERROR: the drop file " + above +
                                  "/startup_test.cpp has a name of no kind the door reads; it knows DORINFO*.DEF, "
                                  "DOOR.SYS, INFO.BBS, CALLINFO.BBS, SF*.DAT, CHAIN.TXT, PCBOARD.SYS, DOBBS.BAT "
                                  "or DOOR32.SYS.\n"},
      {"SHORT\\DOOR.SYS",
       "\nERROR: drop file SHORT\\DOOR.SYS (DOOR.SYS) ends too early: it has 12 lines, the door reads 20.\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(start(c.path)) << c.path;
    EXPECT_EQ(console, c.message);
  }
}

TEST_F(Startup, SessionGoesIntoTheKitSettings) {
  auto r = start("SBBS/DOOR.SYS");
  ASSERT_TRUE(r) << console;
  EXPECT_TRUE(r->session.remote());  // the socket it names, whatever the port digit says
  const KitSettings k = BuildKitSettings(r->session, r->graphics, true);
  EXPECT_EQ(k.chatGreeting, "\r\nHello Sam Jones, this is the Sysop.\r\n");
  EXPECT_EQ(k.callerName, "Sam Jones");
  EXPECT_EQ(k.remoteStatus, "38400 Baud");
  EXPECT_EQ(k.port, 1);  // port "0", but a caller on a line
  EXPECT_EQ(k.emulation, Emulation::Plain);
  EXPECT_EQ(k.minutesLeft, 60);
  // No emulation label for an empty code: the banner keeps its blanks there.
  EXPECT_EQ(k.statusBanner.substr(58), std::string(15, ' ') + " (DOS) ");
}

TEST(KitTexts, TheGraphicsCodeDecidesEmulationBannerLabelAndTerminalCheck) {
  const std::string banner = KitSettings{}.statusBanner;
  ASSERT_EQ(banner.size(), 80u);
  EXPECT_EQ(banner.substr(0, 46), " VORDA Door Series" + std::string(15, ' ') + "VORDA v 1.02 ");
  EXPECT_EQ(banner.substr(58), std::string(22, ' '));

  struct Case {
    const char* graphics;
    Emulation emulation;
    const char* label;
    bool ansiReported;
  } cases[] = {
      {"0", Emulation::Plain, "(ASCII)", false},  {"1", Emulation::Ansi, " (ANSI)", true},
      {"2", Emulation::Avatar, "  (AVT)", true},  {"7", Emulation::Avatar, "  (AVT)", false},
      {"2x", Emulation::Avatar, "  (AVT)", false}, {"02", Emulation::Avatar, "", false},
      {" 1", Emulation::Ansi, "", false},         {"1.6", Emulation::Ansi, "", false},
      {"10", Emulation::Avatar, "", false},       {"Y", Emulation::Plain, "  (AVT)", false},
      {"", Emulation::Plain, "", false},          {"-1", Emulation::Negative, "", false},
      {"99999", Emulation::Avatar, "  (AVT)", false},
  };
  for (const auto& c : cases) {
    const GraphicsCode code = ReadGraphicsCode(c.graphics);
    EXPECT_EQ(code.emulation, c.emulation) << c.graphics;
    EXPECT_EQ(code.label, c.label) << c.graphics;
    EXPECT_EQ(code.ansiReported, c.ansiReported) << c.graphics;
    DoorSession session;
    session.graphics = c.graphics;
    const KitSettings k = BuildKitSettings(session, code, false);
    EXPECT_EQ(k.emulation, c.emulation) << c.graphics;
    std::string expected = banner;
    expected.replace(65, std::string_view(c.label).size(), c.label);
    expected.replace(73, 6, " (DOS)");
    EXPECT_EQ(k.statusBanner, expected) << c.graphics;
  }
}

TEST(KitTexts, MinutesLeftAreRoundedHalvesToEven) {
  struct Case {
    const char* text;
    int minutes;
  } cases[] = {{"3.5", 4}, {"1.6", 2}, {"0.6", 1}, {"2.5", 2}, {"0.4", 0}, {"45", 45}, {" 7 min", 7}, {"", 0},
               {"99999", 32767}};
  for (const Case& c : cases) {
    DoorSession session;
    session.minutesLeft = c.text;
    EXPECT_EQ(BuildKitSettings(session, {}, false).minutesLeft, c.minutes) << c.text;
  }
}

TEST(KitTexts, CodePageAndControlCharacters) {
  const KitSettings k;
  EXPECT_EQ(k.chatStarted, "\f\r\n\r\nSysop Chat Mode Entered...");
  EXPECT_EQ(k.chatHint, "\xFE ESC to End Chat Mode\r\n");
  EXPECT_EQ(k.shellHeader, "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door");
  EXPECT_EQ(k.inactivityLimit, 600);
  EXPECT_EQ(k.statusAttribute, 5 * 16 + 0);
  EXPECT_EQ(k.lowTimeWarningSeconds, 0);
}

}  // namespace
