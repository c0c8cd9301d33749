// The league's options on the command line.

#include <gtest/gtest.h>

#include "session/command_line.h"

namespace vorda {
namespace {

TEST(LeagueCommandLine, TakesTheMergeAndTheLeaguesStandings) {
  const auto merge = ParseCommandLine({"--league-merge", "--received=/in/vlp-2-5020-2-1", "--sender=2:5020/2",
                                       "--protected=1"});
  ASSERT_TRUE(merge.ok()) << merge.error;
  EXPECT_TRUE(merge.options.leagueMerge);
  EXPECT_EQ(merge.options.leagueReceived, "/in/vlp-2-5020-2-1");
  EXPECT_EQ(merge.options.leagueSender, "2:5020/2");
  EXPECT_EQ(merge.options.leagueProtected, "1");
  EXPECT_TRUE(merge.options.dropFilePath.empty());

  const auto league = ParseCommandLine({"--standings=league:json"});
  ASSERT_TRUE(league.ok());
  EXPECT_TRUE(league.options.standingsLeague);
  EXPECT_EQ(league.options.standingsFormat, StandingsFormat::Json);
  EXPECT_FALSE(ParseCommandLine({"--standings=json"}).options.standingsLeague);

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--sender=2:5020/2"}, {"--league-merge", "DOOR32.SYS"}, {"--standings=league:html"},
        {"--league-merge", "--received"}})
    EXPECT_FALSE(ParseCommandLine(bad).ok()) << bad.back();
}

}  // namespace
}  // namespace vorda
