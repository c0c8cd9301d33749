// A call on a board of a league: the league's letters, and the board's
// packet for the hub after the stored turn.

#include <gtest/gtest.h>

#include "call_fixture.h"
#include "records/league.h"

namespace vorda::test {
namespace {

using LeagueCallTest = CallTest;

constexpr std::string_view kLeague =
    "league = Word League\naddress = 2:5020/2\nboard = Second Board\nhub = 2:5020/1\nseed = s1\n"
    "games = 1\nwildcards = 7\noutbound = out\ninbound = in\n";

TEST_F(LeagueCallTest, DealsTheLeaguesLettersAndSendsThePacketAfterTheTurn) {
  Write("VORDA.LEA", std::string(kLeague));
  Machine({.remote = false});
  Keys("3" + FullGameKeys() + "Y ");
  const CallEnd end = Run();
  ASSERT_TRUE(end.programExit);
  EXPECT_EQ(F().console.pendingKeys(), 0u);
  const LeagueFile league = *ParseLeagueFile(kLeague).league;
  EXPECT_EQ(Read("VORDA.DAT"), EncodeLettersFile(LeagueWeekLetters(league, Dates().WeekStart)));
  const std::string flo = Read("out/139c0001.flo");
  ASSERT_NE(flo.find("league-out/vlp-2-5020-2-1"), std::string::npos) << flo;
  std::string fault;
  const auto packet = DecodeLeaguePacket(Read("league-out/vlp-2-5020-2-1"), &fault);
  ASSERT_TRUE(packet) << fault;
  ASSERT_EQ(packet->result.rows.size(), 1u);
  EXPECT_EQ(packet->result.rows[0].name, "Test Caller");
  EXPECT_EQ(packet->result.rows[0].points, ReadTable().rows[3].Score);
  EXPECT_EQ(packet->result.rows[0].days, 1);
}

TEST_F(LeagueCallTest, ALeagueFileWithFaultsLeavesTheBoardOnItsOwn) {
  Write("VORDA.LEA", "league = Word League\n");
  Machine({.remote = false});
  Keys("3" + FullGameKeys() + "Y ");
  ASSERT_TRUE(Run().programExit);
  EXPECT_FALSE(Exists("out"));
  EXPECT_FALSE(Exists("league-out"));
  EXPECT_EQ(ReadTable().rows[3].Name, StoredName("Test Caller"));
}

}  // namespace
}  // namespace vorda::test
