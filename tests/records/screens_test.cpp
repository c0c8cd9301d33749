#include "records/screens.h"

#include <gtest/gtest.h>

#include <regex>

#include "records_call_test.h"

namespace vorda {
namespace {

std::string Visible(const std::string& text) {
  return std::regex_replace(text, std::regex("@X[0-9A-F][0-9A-F]"), "");
}

uint8_t Attr(int fg, int bg) { return uint8_t(bg * 16 + fg); }

class Screens : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::RecordsCall call{dir};
  const VideoBuffer& video() { return call.harness.kit.Video(); }
};

TEST_F(Screens, TitleRowsFillTheFrame) {
  for (bool maintenance : {false, true}) {
    const TitlePicture picture(maintenance);
    for (int r = 1; r <= 23; ++r) {
      SCOPED_TRACE(testing::Message() << (maintenance ? "maintenance" : "title") << " row " << r);
      const std::string row(picture.Row(r));
      const size_t width = Visible(row).size();
      if (r <= 2 || r >= 20) EXPECT_EQ(width, 76u);
      else if (r >= 17 && r <= 19) EXPECT_EQ(width, 52u);
      else EXPECT_EQ(width, 75u);
      EXPECT_EQ(row.rfind("@X", 0), 0u) << "every row begins with its colour";
    }
    EXPECT_TRUE(picture.Row(11).ends_with("@X07"));
  }
  EXPECT_EQ(TitlePicture(false).Row(16), "@X04" + std::string(75, ' '));
  EXPECT_EQ(TitlePicture(true).Row(16),
            "@X04" + std::string(19, ' ') + "@X0F MONTHLY MAINTENANCE GENERATOR" + std::string(26, ' '));
}

TEST_F(Screens, TitleScreenDrawsOverTheScreenWithoutClearingIt) {
  for (int r = 1; r <= 23; ++r) {
    call.harness.kit.PrintCoded(std::string(80, 'x'), r, 1, PcColor::LightGray, PcColor::Black);
  }
  call.records.DrawTitleScreen();

  for (int r = 1; r <= 23; ++r) {
    SCOPED_TRACE(r);
    for (int c : {1, 2, 78, 79}) {
      EXPECT_EQ(video().at(r, c).ch, 177);
      EXPECT_EQ(video().at(r, c).attr, Attr(13, 5));
    }
  }
  EXPECT_EQ(video().at(1, 3).ch, 177);
  EXPECT_EQ(video().at(1, 3).attr, Attr(13, 5));
  EXPECT_EQ(call.Screen(12).substr(12, 59), "T H E   F A S T E R   S M A R T   S E T   W O R D   G A M E");
  EXPECT_EQ(video().at(12, 13).attr, Attr(15, 0));
  EXPECT_NE(call.Screen(14).find("Version 1.02   by  "), std::string::npos);
  EXPECT_NE(call.Screen(14).find("MBERGATE"), std::string::npos);
  EXPECT_EQ(video().at(14, 30).attr, Attr(11, 0));
  // Rows 17..19 are blanked only in columns 3..54, where the menu goes.
  for (int r = 17; r <= 19; ++r) {
    EXPECT_EQ(call.Screen(r).substr(2, 52), std::string(52, ' '));
    EXPECT_EQ(call.Screen(r).substr(54, 23), std::string(23, 'x'));
  }
  EXPECT_EQ(call.Screen(16).substr(2, 75), std::string(75, ' '));
}

TEST_F(Screens, LogoIsLightCyanBlocksWithCyanShading) {
  call.records.DrawTitleScreen();
  int letters = 0, shadows = 0;
  for (int r = 4; r <= 10; ++r)
    for (int c = 3; c <= 77; ++c) {
      const Cell cell = video().at(r, c);
      if (cell.ch == 219 && cell.attr == Attr(11, 0)) ++letters;
      else if (cell.ch == 219 && cell.attr == Attr(3, 0)) ++shadows;
      else EXPECT_EQ(cell.ch, ' ') << r << "," << c;
    }
  EXPECT_GT(letters, 100);
  EXPECT_GT(shadows, 30);
  int underline = 0;
  for (int c = 3; c <= 77; ++c) underline += video().at(11, c).ch == 223 && video().at(11, c).attr == Attr(11, 3);
  EXPECT_GT(underline, 50);
}

TEST_F(Screens, MaintenanceTitleDiffersInTwoRows) {
  call.records.DrawTitleScreen();
  const VideoBuffer title = video();
  call.records.DrawMaintenanceTitle();
  for (int r = 1; r <= 25; ++r) {
    if (r == 14 || r == 16) continue;
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(video().at(r, c), title.at(r, c)) << r << "," << c;
  }
  EXPECT_NE(call.Screen(14).find("Version 1.00"), std::string::npos);
  EXPECT_EQ(call.Screen(16).substr(21, 31), " MONTHLY MAINTENANCE GENERATOR ");
  EXPECT_EQ(video().at(16, 23).attr, Attr(15, 0));
}

TEST_F(Screens, InstructionsOnABlankScreen) {
  for (int r = 1; r <= 23; ++r) {
    call.harness.kit.PrintCoded(std::string(80, 'x'), r, 1, PcColor::LightGray, PcColor::Blue);
  }
  call.records.ShowInstructions();
  const auto& rows = InstructionRows();
  for (int r = 1; r <= 19; ++r) {
    SCOPED_TRACE(r);
    std::string expected = rows[r - 1].text;
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(call.Screen(r), expected);
    EXPECT_EQ(video().at(r, 1).attr, Attr(int(rows[r - 1].colour), 0));
    EXPECT_EQ(video().at(r, 80).attr, Attr(15, 0));  // the blanking underneath
  }
  for (int r = 20; r <= 23; ++r) EXPECT_EQ(call.Screen(r), "");
  EXPECT_EQ(call.Screen(1), "                       VORDA  Instructions");
  EXPECT_EQ(call.Screen(11), "   Once the letters are all used, your score will be calculatad as follows:");
}

// The standings page shown again is sent as it was while the table stays
// the same, and shows a change made through table() from the next look on.
TEST(StandingsScreen, ShownAgainUntilTheTableChanges) {
  test::TempDir dir;
  test::RecordsCall call(dir, {.remote = true});
  ASSERT_TRUE(call.records.EnsureCurrentWeek());
  call.Admit();
  auto show = [&] {
    const size_t before = call.harness.Sent().size();
    call.records.BuildStandingsPage(StandingsTarget::Screen);
    return call.harness.Sent().substr(before);
  };
  const std::string first = show();
  std::string rows;
  for (int r = 1; r <= 25; ++r) rows += call.Screen(r) + "\n";
  for (int look = 0; look < 3; ++look) {
    EXPECT_EQ(show(), first) << look;
    std::string again;
    for (int r = 1; r <= 25; ++r) again += call.Screen(r) + "\n";
    EXPECT_EQ(again, rows) << look;
  }
  PlayerRecord& mine = call.records.table().rows[size_t(call.records.FindPlayerRow())];
  mine.Points = mine.Score = 777;
  EXPECT_NE(show().find("777"), std::string::npos);
  EXPECT_TRUE(call.ScreenHas("777"));
}

}  // namespace
}  // namespace vorda
