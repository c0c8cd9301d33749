#include "platform/console_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace vorda {
namespace {

constexpr uint8_t kStatus = 0x50;

// The door's screen during a call: text in the window, the banner on row 24
// and the caller's fields on row 25, as the status bar draws them.
VideoBuffer callScreen() {
  VideoBuffer s;
  s.write(1, 1, "Top of the text window", 7);
  s.write(23, 1, "Bottom of the text window", 7);
  s.fill(24, 1, 25, 80, Cell{' ', kStatus});
  s.write(24, 2, "VORDA Door Series", kStatus);
  s.write(24, 66, " (ANSI) (DOS)", kStatus);
  s.write(25, 2, "Jean Tester", kStatus);
  s.write(25, 42, "115200 Baud", kStatus);
  s.write(25, 72, " 59 min. ", kStatus);
  s.cursorRow = 12;
  s.cursorCol = 30;
  return s;
}

// A status message as the door writes it: row 25 blanked, the text centred.
void statusMessage(VideoBuffer& s, const std::string& text) {
  s.fill(25, 1, 25, 80, Cell{' ', kStatus});
  s.write(25, (80 - int(text.size())) / 2, text, kStatus);
}

TEST(ConsoleFit, BySize) {
  struct Case {
    int rows, cols;
    ConsoleFit fit;
  } cases[] = {
      {25, 80, ConsoleFit::kWhole},        {50, 132, ConsoleFit::kWhole},
      {24, 80, ConsoleFit::kOneStatusRow}, {24, 200, ConsoleFit::kOneStatusRow},
      {23, 80, ConsoleFit::kTooSmall},     {25, 79, ConsoleFit::kTooSmall},
      {24, 79, ConsoleFit::kTooSmall},     {1, 1, ConsoleFit::kTooSmall},
  };
  for (const Case& c : cases) EXPECT_EQ(consoleFitFor(c.rows, c.cols), c.fit) << c.rows << " x " << c.cols;
}

TEST(StatusRowFolder, TextWindowAsItIsAndTheCallersFieldsOnRow24) {
  StatusRowFolder folder;
  const VideoBuffer screen = callScreen();
  const VideoBuffer folded = folder.fold(screen);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(folded.rowText(r), screen.rowText(r)) << r;
  EXPECT_EQ(folded.rowText(24), screen.rowText(25));
  EXPECT_EQ(folded.at(24, 1).attr, kStatus);
  EXPECT_EQ(folded.rowText(25), std::string(80, ' '));
  EXPECT_EQ(folded.cursorRow, 12);
  EXPECT_EQ(folded.cursorCol, 30);
}

TEST(StatusRowFolder, EveryChangeOfTheCallShowsOnTheOneRow) {
  StatusRowFolder folder;
  VideoBuffer screen = callScreen();
  folder.fold(screen);

  screen.write(25, 72, " 58 min. ", kStatus);
  EXPECT_EQ(folder.fold(screen).rowText(24).substr(71, 9), " 58 min. ");

  for (const std::string message : {" Hanging Up...", "No Carrier, Communication Lost."}) {
    VideoBuffer s = screen;
    statusMessage(s, message);
    const std::string row = folder.fold(s).rowText(24);
    EXPECT_NE(row.find(message), std::string::npos) << row;
    EXPECT_EQ(row.find("SI)"), std::string::npos) << "banner shown: " << row;
  }

  // The time runs out: the mark over the banner's labels, then the hang-up.
  screen.write(24, 70, "Exceeded  ", kStatus);
  EXPECT_EQ(folder.fold(screen).rowText(24).substr(69, 10), "Exceeded  ");
  statusMessage(screen, " Hanging Up...");
  const std::string row = folder.fold(screen).rowText(24);
  EXPECT_NE(row.find(" Hanging Up..."), std::string::npos) << row;
  EXPECT_EQ(row.substr(69, 10), "Exceeded  ");
}

TEST(StatusRowFolder, BannerDrawnAnewIsNotTakenForTheMark) {
  StatusRowFolder folder;
  VideoBuffer screen;
  folder.fold(screen);  // before the status bar is drawn
  screen = callScreen();
  EXPECT_EQ(folder.fold(screen).rowText(24), screen.rowText(25));

  // The sysop's shell clears the screen and the status bar comes back with
  // other labels (another caller's emulation): still only row 25.
  screen.clear();
  folder.fold(screen);
  screen = callScreen();
  screen.write(24, 66, "(ASCII) (WIN)", kStatus);
  EXPECT_EQ(folder.fold(screen).rowText(24), screen.rowText(25));
}

TEST(StatusRowFolder, CursorBelowTheTextWindowGoesToTheStatusRow) {
  StatusRowFolder folder;
  VideoBuffer screen = callScreen();
  for (int row : {24, 25}) {
    screen.cursorRow = row;
    EXPECT_EQ(folder.fold(screen).cursorRow, 24) << row;
  }
}

TEST(ConsoleTooSmall, SaysTheSizeNeededWithinTheTerminal) {
  for (auto [rows, cols] : {std::pair{20, 60}, std::pair{24, 79}, std::pair{3, 12}, std::pair{40, 5}}) {
    const auto lines = consoleTooSmallLines(rows, cols);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(int(lines.size()), rows);
    std::string all;
    for (const std::string& l : lines) {
      EXPECT_LE(int(l.size()), cols) << l;
      all += l + " ";
    }
    if (cols >= 12 && rows >= 4) {
      EXPECT_NE(all.find("80 x 24"), std::string::npos) << all;
      EXPECT_NE(all.find(std::to_string(cols) + " x " + std::to_string(rows)), std::string::npos) << all;
    }
  }
  EXPECT_NE(consoleTooSmallNote(20, 60).find("60 x 20"), std::string::npos);
}

}  // namespace
}  // namespace vorda
