#include "records/standings.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/cp437.h"

namespace vorda {
namespace {

constexpr double kWeek = 45725.0;   // Sunday 3/9/2025
constexpr double kToday = 45727.5;  // Tuesday 3/11/2025

struct Fixture {
  PlayerRecord champion{StoredName("CHAMP PLAYER"), kWeek - 7, 700, 700, kWeek - 1, "22222220"};
  ScoreTable table = NewScoreTable(kWeek, kToday);
  Fixture() {
    table.rows[1] = champion;
    table.rows[2] = {StoredName("HIGH ROLLER"), 45655.0, 900, 900, 45655.0, "22222220"};
    table.rows[3] = {"Ann Lee", kWeek, 350, 350, kToday, "22200000"};  // changed in this call
    table.rows[4] = {StoredName("BOB"), kWeek, 75, 75, 45726.4, "00000000"};
    table.rows[5] = {StoredName("ZED"), kWeek, 0, 0, 45725.1, "20000002"};  // 8th flag not a day
    table.rows[13] = {StoredName("ELEVENTH"), kWeek, -1, -1, kToday, "00000000"};
  }
};

// The page as the ASCII bulletin has it, written as it looks.
const char* const kGolden[19] = {
    "┌────────────────────────────────────────────────────────────────────────────┐",
    "│    Last Week's Champ     -       V O R D A        -       Highest Score    │",
    "│ CHAMP PLAYER                                  HIGH ROLLER                  │",
    "│ With  700  Points !                           With  900  Points !          │",
    "│ On Week Of  3/2/2025                          Week Of 12/29/2024           │",
    "├───────────────────────────┬────────────┬────────────────┬────────┬─────────┤",
    "│  Player's Name            │  Last On!  │     Scores     │No.Days │ Average │",
    "├───────────────────────────┼────────────┼────────────────┼────────┼─────────┤",
    "│ Ann Lee                   │ 3/11/2025  │            350 │      3 │     116 │ ",
    "│ BOB                       │ 3/10/2025  │             75 │      0 │      75 │ ",
    "│ ZED                       │  3/9/2025  │              0 │      1 │       0 │ ",
    "│ No One Yet                │ 3/11/2025  │              0 │      0 │       0 │ ",
    "│ No One Yet                │ 3/11/2025  │              0 │      0 │       0 │ ",
    "│ No One Yet                │ 3/11/2025  │              0 │      0 │       0 │ ",
    "│ No One Yet                │ 3/11/2025  │              0 │      0 │       0 │ ",
    "│ No One Yet                │ 3/11/2025  │              0 │      0 │       0 │ ",
    "│ No One Yet                │ 3/11/2025  │              0 │      0 │       0 │ ",
    "│ No One Yet                │ 3/11/2025  │              0 │      0 │       0 │ ",
    "└───────────────────────────┴────────────┴────────────────┴────────┴─────────┘",
};

std::string WithoutCodes(const std::string& line) {
  return std::regex_replace(line, std::regex("@X[0-9A-F][0-9A-F]"), "");
}

TEST(Standings, AsciiPageMatchesTheGolden) {
  Fixture f;
  const auto lines = StandingsLines(f.champion, f.table, kWeek, false);
  for (int k = 0; k < 19; ++k) {
    EXPECT_EQ(lines[k], cp437(kGolden[k])) << "line " << k + 1;
    EXPECT_EQ(lines[k].size(), (k >= 8 && k <= 17) ? 79u : 78u) << "line " << k + 1;
    EXPECT_EQ(lines[k].find("@X"), std::string::npos);
  }
}

TEST(Standings, ColorPageIsTheSameTextWithTheCodes) {
  Fixture f;
  const auto ascii = StandingsLines(f.champion, f.table, kWeek, false);
  const auto color = StandingsLines(f.champion, f.table, kWeek, true);
  for (int k = 0; k < 19; ++k) EXPECT_EQ(WithoutCodes(color[k]), ascii[k]) << "line " << k + 1;

  EXPECT_EQ(color[0].substr(0, 4), "@X0D");
  EXPECT_EQ(color[1], "@X0D" + cp437("│") + "@X5F" +
                          "    Last Week's Champ     -       V O R D A        -       Highest Score    " +
                          "@X0D" + cp437("│"));
  EXPECT_EQ(color[6].substr(0, 4 + 1 + 4), "@X0D" + cp437("│") + "@X5E");
  // The rules under the title and under the headings repeat the frame's
  // code before their closing corner; the bottom rule does not.
  EXPECT_EQ(color[5], "@X0D" + cp437(kGolden[5]).substr(0, 77) + "@X0D" + cp437("┤"));
  EXPECT_EQ(color[7], "@X0D" + cp437(kGolden[7]).substr(0, 77) + "@X0D" + cp437("┤"));
  EXPECT_EQ(color[18], "@X0D" + cp437(kGolden[18]));
  EXPECT_EQ(color[8], cp437("@X0D│ @X0CAnn Lee                   @X0D│ @X0B3/11/2025 @X0D │           "
                            "@X0F 350@X0D │     @X0E 3@X0D │    @X0A 116 @X0D│ "));
}

TEST(Standings, NamesCarryNoCodesAndNoControlCharacters) {
  Fixture f;
  f.champion.Name = StoredName("CHAMP@X4F");
  f.table.rows[2].Name = StoredName("HIGH\x1b[2J");
  f.table.rows[3].Name = "Ann@X0C\x07Lee";
  for (const bool codes : {false, true}) {
    const auto lines = StandingsLines(f.champion, f.table, kWeek, codes);
    const std::string ascii = codes ? WithoutCodes(lines[2]) : lines[2];
    EXPECT_NE(ascii.find(" CHAMP?X4F  "), std::string::npos) << ascii;
    EXPECT_NE(ascii.find(" HIGH?[2J  "), std::string::npos) << ascii;
    EXPECT_NE((codes ? WithoutCodes(lines[8]) : lines[8]).find(" Ann?X0C?Lee  "), std::string::npos);
    if (!codes) { EXPECT_EQ(lines[2].size(), 78u); }
    for (const std::string& line : lines)
      for (unsigned char c : line) EXPECT_GE(c, 0x20) << "control character in " << line;
  }
}

TEST(Standings, TheChampionComesFromTheRecordGivenNotFromTheTable) {
  Fixture f;
  f.table.rows[1] = EmptyRecord(kWeek, kToday);  // rewritten by another node meanwhile
  const auto lines = StandingsLines(f.champion, f.table, kWeek, false);
  EXPECT_EQ(lines[2].substr(0, 14), cp437("│ CHAMP PLAYER"));
}

// The widest values a damaged or odd score file can hold: every field at
// its longest, the two names of the title lines far past their columns.
TEST(Standings, WidestValuesFillTheirFieldsAndNothingElse) {
  Fixture f;
  f.champion.Name = std::string(300, 'C');
  f.champion.Points = std::numeric_limits<int32_t>::min();
  f.table.rows[2].Name = std::string(200, 'H');
  f.table.rows[2].Score = std::numeric_limits<int32_t>::max();
  f.table.rows[2].WeekOf = -1e300;
  for (int r = 3; r <= 12; ++r) {
    f.table.rows[r].Name = std::string(40, 'N');
    f.table.rows[r].Score = r % 2 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    f.table.rows[r].LastOn = 1e300;
    f.table.rows[r].DayFlags = "2222222";
  }
  for (const bool codes : {false, true}) {
    const StandingsPage page(f.champion, f.table, 1e300, codes);
    std::string joined;
    for (int k = 0; k < 19; ++k) joined += std::string(page.line(k)) + "\r\n";
    EXPECT_EQ(page.text(), joined);
    const std::string names = codes ? WithoutCodes(std::string(page.line(2))) : std::string(page.line(2));
    EXPECT_EQ(names, cp437("│ ") + std::string(300, 'C') + std::string(200, 'H') + cp437("│"));
    const std::string row = codes ? WithoutCodes(std::string(page.line(8))) : std::string(page.line(8));
    EXPECT_EQ(row, cp437("│ ") + std::string(25, 'N') + cp437(" │ 12/31/9999 │    -2147483648 │      7 │-306783378 │ "));
  }
}

TEST(Standings, NumbersAndDates) {
  EXPECT_EQ(SignedNumber(350), " 350");
  EXPECT_EQ(SignedNumber(0), " 0");
  EXPECT_EQ(SignedNumber(-5), "-5");
  struct Case {
    double serial;
    const char* text;
  } const dates[] = {
      {45725.0, " 3/9/2025 "},   // 8 characters: one blank each side
      {45727.5, "3/11/2025 "},   // 9: one behind
      {45655.0, "12/29/2024"},   // 10: as it is
      {2.0, " 1/1/1900 "},
  };
  for (const Case& c : dates) EXPECT_EQ(PageDate(c.serial), c.text);
  // Dates from a damaged file still print as dates of the right width.
  EXPECT_EQ(PageDate(std::numeric_limits<double>::quiet_NaN()), "12/30/1899");
  EXPECT_EQ(PageDate(1e300).size(), 10u);
}

TEST(Standings, BulletinSwitchedOffByNone) {
  EXPECT_FALSE(BulletinEnabled("NONE"));
  EXPECT_FALSE(BulletinEnabled("none"));
  EXPECT_TRUE(BulletinEnabled("None"));  // only the two spellings switch it off
  EXPECT_TRUE(BulletinEnabled("BULL.TXT"));
}

}  // namespace
}  // namespace vorda
