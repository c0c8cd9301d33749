#include "records/standings_export.h"

#include <gtest/gtest.h>

#include <cmath>

#include "temp_dir.h"

namespace vorda {
namespace {

using test::TempDir;

constexpr double kWeek = 45725.0;  // Sunday 3/9/2025

TEST(StandingsExport, ScoreFilesThatGiveNoPage) {
  ScoreTable good = NewScoreTable(kWeek, kWeek + 2);
  ScoreTable badDate = good;
  badDate.rows[1].WeekOf = std::nan("");
  ScoreTable farDate = good;
  farDate.rows[7].LastOn = 1e12;
  struct Case {
    const char* what;
    std::string content;  // "": no file
    FileState state;
    const char* message;
  } const cases[] = {
      {"missing", "", FileState::Missing, "there is no score file"},
      {"cut short", EncodeScoreTable(good).substr(0, 57 * 74), FileState::Read, "4218 bytes, not 4275"},
      {"too long", EncodeScoreTable(good) + "x", FileState::Read, "4276 bytes, not 4275"},
      {"week no date", EncodeScoreTable(badDate), FileState::Read, "is no date"},
      {"last on no date", EncodeScoreTable(farDate), FileState::Read, "is no date"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!c.content.empty()) dir.write(kScoreFileName, c.content);
    const StandingsSource source = ReadStandingsSource(dir.file(kScoreFileName));
    EXPECT_FALSE(source.ok()) << c.what;
    EXPECT_EQ(source.state, c.state) << c.what;
    EXPECT_NE(source.error.find(c.message), std::string::npos) << c.what << ": " << source.error;
  }
  TempDir dir;
  dir.write(kScoreFileName, EncodeScoreTable(good));
  EXPECT_TRUE(ReadStandingsSource(dir.file(kScoreFileName)).ok());
}

TEST(StandingsExport, JsonCarriesNamesWholeAndEscaped) {
  ScoreTable table = NewScoreTable(kWeek, kWeek + 2);
  table.rows[1] = {StoredName("Back\\slash \"Q\""), kWeek, 700, 700, kWeek, "22222220"};
  table.rows[3] = {StoredName("Zo\x89 \x1b[2J"), kWeek, 350, 350, kWeek + 2, "22200000"};
  const std::string json = FormatStandings(table, StandingsFormat::Json, kWeek);
  EXPECT_NE(json.find(R"("champion": {"name": "Back\\slash \"Q\"", "points": 700, "week_of": "2025-03-02"})"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"({"place": 1, "name": "Zoë \u001b[2J", "last_on": "2025-03-11", "score": 350, )"
                      R"("days": 3, "average": 116})"),
            std::string::npos)
      << json;
}

// Nobody stands in for nobody: no champion, no highest score and no player
// rows before anybody has played, and the week says whether it is still on.
TEST(StandingsExport, JsonOfAWeekNobodyPlayed) {
  const ScoreTable table = NewScoreTable(kWeek, kWeek + 2);
  EXPECT_EQ(FormatStandings(table, StandingsFormat::Json, kWeek),
            "{\n  \"format\": \"vorda-standings\",\n  \"version\": 1,\n"
            "  \"week\": {\"sunday\": \"2025-03-09\", \"current\": true},\n"
            "  \"champion\": null,\n  \"highest_score\": null,\n  \"players\": []\n}\n");
  EXPECT_NE(FormatStandings(table, StandingsFormat::Json, kWeek + 7).find("\"current\": false"), std::string::npos);
}

// Every player of the week is listed, past the page's ten, in table order.
TEST(StandingsExport, JsonListsEveryPlayer) {
  ScoreTable table = NewScoreTable(kWeek, kWeek + 2);
  for (int r = 3; r <= 20; ++r)
    table.rows[r] = {StoredName("P" + std::to_string(r)), kWeek, 100 - r, 100 - r, kWeek + 1, "02000000"};
  const std::string json = FormatStandings(table, StandingsFormat::Json, kWeek);
  EXPECT_NE(json.find(R"({"place": 18, "name": "P20", "last_on": "2025-03-10", "score": 80, "days": 1, )"
                      R"("average": 80}
  ]
})"),
            std::string::npos)
      << json;
  EXPECT_EQ(json.find("No One"), std::string::npos);
}

}  // namespace
}  // namespace vorda
