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
  EXPECT_EQ(r->kit.text(24).substr(65), " (ANSI)  (DOS) ");  // columns 66 and 74
  EXPECT_EQ(r->kit.text(30), "Unknown");
  EXPECT_EQ(r->dates.Weekday, 4);
  EXPECT_EQ(console, "");
}

TEST_F(Startup, DropFileThatCannotBeUsedEndsWithTheMessage) {
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"NOWHERE\\DOOR.SYS", "\nERROR: NOWHERE\\DOOR.SYS not found or BBS type not recognized.\n"},
      {"TWO\\DORINFO?.DEF", "\nERROR: TWO\\DORINFO?.DEF not found or BBS type not recognized.\n"},
      {"TWO", "\nERROR: TWO not found or BBS type not recognized.\n"},  // a directory
      {"../STARTUP_TEST.CPP", "\nERROR: ../STARTUP_TEST.CPP not found or BBS type not recognized.\n"},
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
  const KitSettings& k = r->kit;
  EXPECT_EQ(k.text(3), "\r\nHello Sam Jones, this is the Sysop.\r\n");
  EXPECT_EQ(k.text(30), "Sam Jones");
  EXPECT_EQ(k.text(32), "38400 Baud");
  EXPECT_EQ(k.text(33), "0");
  EXPECT_EQ(k.text(34), "");
  EXPECT_EQ(k.text(35), "60");
  EXPECT_TRUE(r->session.remote());  // the socket it names, whatever the port digit says
  // No emulation label for an empty code: the banner keeps its blanks there.
  EXPECT_EQ(k.text(24).substr(58), std::string(15, ' ') + " (DOS) ");
}

TEST(KitTexts, BannerAndLabels) {
  std::string banner = StatusBanner();
  ASSERT_EQ(banner.size(), 80u);
  EXPECT_NE(banner.find("v 1.02"), std::string::npos);
  EXPECT_EQ(banner.substr(58), std::string(22, ' '));

  struct Case {
    const char* graphics;
    const char* label;
  } cases[] = {{"0", "(ASCII)"}, {"1", " (ANSI)"}, {"2", "  (AVT)"}, {"7", "  (AVT)"}, {"Y", "  (AVT)"},
               {"10", ""},       {"", ""},         {"01", ""},        {"-1", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(EmulationLabel(c.graphics), c.label) << c.graphics;
    KitSettings k = BuildKitSettings(DoorSession{});
    WriteBannerLabels(k, c.graphics);
    std::string expected = banner;
    expected.replace(65, std::string_view(c.label).size(), c.label);
    expected.replace(73, 6, " (DOS)");
    EXPECT_EQ(k.text(24), expected) << c.graphics;
  }
}

TEST(KitTexts, CodePageAndControlCharacters) {
  KitSettings k = BuildKitSettings(DoorSession{});
  EXPECT_EQ(k.text(1), "\f\r\n\r\nSysop Chat Mode Entered...");
  EXPECT_EQ(k.text(2), "\xFE ESC to End Chat Mode\r\n");
  EXPECT_EQ(k.text(27), "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door");
  EXPECT_EQ(k.number(3), 600);
  EXPECT_EQ(k.number(8), 5 * 16 + 0);
  EXPECT_EQ(k.number(13), 0);
}

}  // namespace
