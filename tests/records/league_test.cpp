// The league: its file, its letters, the packets and standings the boards
// exchange, the hub's merge, and the files each of them leaves.

#include "records/league.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "records/league_spool.h"
#include "records/maintenance.h"
#include "records/score_file.h"
#include "records/score_update.h"
#include "temp_dir.h"

namespace vorda {
namespace {

// Checks the word league from its configuration text to the files a board and its hub leave on
// disk. The tests without a fixture work on values: parsed settings, weekly letters, packet text,
// merging and the page. Those on LeagueFiles give a board and a hub separate folders in one
// temporary directory and play the mailer by copying, emptying or deleting files. A score travels
// from the score file through SendBoardResults into a packet, through MergeLeaguePackets into the
// hub's standings, and back through TakeLeagueStandings. Time comes in as call dates, so the order
// of calls and the minutes between them decide the outcome.
constexpr std::string_view kBoardFile =
    "# The Word League, board two\n"
    "league = Word League\n"
    "address = 2:5020/2\n"
    "board  =  Second Board \n"
    "hub = 2:5020/1\n"
    "seed = autumn-2026\n"
    "games = 2\n"
    "; wildcards as every board of the league\n"
    "wildcards = 3\n"
    "outbound = out\n"
    "inbound = in\n"
    "batch-minutes = 5\n";

// Dereferences the parsed league without a check, so kBoardFile has to stay free of faults or the
// tests built on this helper break. The two folders are replaced because "out" and "in" in the
// text are relative paths.
LeagueFile Board(const std::string& dir) {
  LeagueFile f = *ParseLeagueFile(kBoardFile).league;
  f.outbound = dir + "/out";
  f.inbound = dir + "/in";
  // The parser leaves this on by default. The tests put files into the inbound by hand, with no
  // mailer to name a sender, and a checking hub would refuse them.
  f.senderCheck = false;
  return f;
}

// Having the hub's address as its own is what makes a configuration the hub, and a hub needs its
// member list. The hub itself is not listed here, so a test that wants its callers in the league
// has to add it.
LeagueFile Hub(const std::string& dir) {
  LeagueFile f = Board(dir);
  f.address = f.hub;
  f.boardName = "Hub";
  f.members = {{{2, 5020, 2}, "Second Board"}, {{2, 5020, 3}, "Third Board"}};
  return f;
}

LeaguePacket Packet(FidoAddress board, uint32_t seq, long week, std::vector<LeagueRow> rows) {
  return {"Word League", week, {board, seq, std::move(rows)}};
}

TEST(LeagueFile, ReadsItsKeysAndSkipsComments) {
  const ParsedLeagueFile parsed = ParseLeagueFile(kBoardFile);
  // Has to be an ASSERT, since the next line dereferences the league. The message calls front() on
  // the errors, which is fine because gtest evaluates it only when the check fails.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  const LeagueFile& f = *parsed.league;
  EXPECT_EQ(f.name, "Word League");
  EXPECT_EQ(f.address, (FidoAddress{2, 5020, 2}));
  // The text has two blanks before the name and one after it. Those are trimmed, while the blank
  // inside the name stays.
  EXPECT_EQ(f.boardName, "Second Board");
  EXPECT_EQ(f.hub.text(), "2:5020/1");
  EXPECT_EQ(f.GamesPerDay, 2);
  EXPECT_EQ(f.WildcardCount, 3);
  EXPECT_FALSE(f.isHub());
  EXPECT_TRUE(f.senderCheck);
}

TEST(FidoAddresses, AreReadAsTheMailerWritesThem) {
  // A domain after "@" and a point of zero are dropped, so both spellings compare equal to the
  // plain node. A point other than zero is refused, as is a trailing blank.
  EXPECT_EQ(ParseFidoAddress("2:5020/2@fidonet"), (FidoAddress{2, 5020, 2}));
  EXPECT_EQ(ParseFidoAddress("2:5020/2.0"), (FidoAddress{2, 5020, 2}));
  for (const char* bad : {"2:5020/2.1", "5020/2", "2:5020", "2:x/2", "", "2:5020/2 "})
    EXPECT_FALSE(ParseFidoAddress(bad)) << bad;
}

TEST(LeagueFile, NamesEveryFaultByLine) {
  const struct {
    std::string extra;
    std::string error;
  } cases[] = {
      {"hub = 2:5020\n", "line 13: hub: \"2:5020\" is no address"},
      {"games = 4\n", "line 13: games: a whole number from 1 to 3"},
      {"colour = red\n", "line 13: unknown key \"colour\""},
      {"just words\n", "line 13: \"key = value\" expected"},
      {"sender-check = maybe\n", "line 13: sender-check: yes or no"},
      {"member = 2:5020/2\n", "line 13: member: the board's name"},
  };
  for (const auto& c : cases) {
    const ParsedLeagueFile parsed = ParseLeagueFile(std::string(kBoardFile) + c.extra);
    ASSERT_EQ(parsed.errors.size(), 1u) << c.extra;
    EXPECT_EQ(parsed.errors[0].substr(0, c.error.size()), c.error);
    EXPECT_FALSE(parsed.league);
  }
  const ParsedLeagueFile empty = ParseLeagueFile("# nothing\n");
  EXPECT_EQ(empty.errors.size(), 9u);  // every key a league needs
  // The second "address" line overrides the first without being a fault itself. The board now has
  // the hub's address, so the one error left is the missing member list.
  const ParsedLeagueFile hubWithoutBoards = ParseLeagueFile(std::string(kBoardFile) + "address = 2:5020/1\n");
  ASSERT_EQ(hubWithoutBoards.errors.size(), 1u);
  EXPECT_NE(hubWithoutBoards.errors[0].find("no \"member\" line"), std::string::npos);
}

TEST(LeagueLetters, AreTheSameOnEveryBoardForTheSameWeek) {
  const LeagueFile f = *ParseLeagueFile(kBoardFile).league;
  // Day numbers with the time of day as the fraction: 46389.5 and 46389.75 fall on the same day
  // and must give the same letters, while 46396.5 is a week later and must not.
  const double sunday = 46389.5, nextSunday = sunday + 7;
  const auto week = LeagueWeekLetters(f, sunday);
  EXPECT_EQ(week, LeagueWeekLetters(f, sunday + 0.25));  // the week's day alone counts
  EXPECT_NE(week, LeagueWeekLetters(f, nextSunday));
  LeagueFile other = f;
  other.seed = "spring";
  EXPECT_NE(week, LeagueWeekLetters(other, sunday));
  EXPECT_EQ(LettersFileFault(EncodeLettersFile(week)), "");
}

TEST(LeaguePacket, RoundTripsAndRefusesWhatIsCutShortOrChanged) {
  const LeaguePacket p = Packet({2, 5020, 2}, 7, 46389, {{"Locutus", 350, 3}, {"Seven of Nine", 0, 1}});
  const std::string text = EncodeLeaguePacket(p);
  std::string fault;
  const auto back = DecodeLeaguePacket(text, &fault);
  ASSERT_TRUE(back) << fault;
  EXPECT_EQ(back->result.rows, p.result.rows);
  EXPECT_EQ(back->result.sequence, 7u);
  EXPECT_EQ(back->week, 46389);
  // Every cut, at a line's end or in the middle of one.
  for (size_t cut = 0; cut + 1 < text.size(); ++cut) {
    // The longest piece tried is two characters short of nothing being cut but one: the loop ends
    // at size() - 2, so a text that lacks just its last character is not judged here.
    EXPECT_FALSE(DecodeLeaguePacket(text.substr(0, cut), &fault)) << cut;
  }
  std::string changed = text;
  // Turns 350 into 950. The length and layout stay the same, so it takes the checksum to notice
  // the change.
  changed[changed.find("350")] = '9';
  EXPECT_FALSE(DecodeLeaguePacket(changed, &fault));
  EXPECT_NE(fault.find("checksum"), std::string::npos);
}

TEST(LeagueMerge, TakesOnlyTheNewestPacketOfAListedBoardFromItsSender) {
  const LeagueFile hub = Hub(".");
  const long week = 46389;
  LeagueStandings s;
  RollLeagueWeek(s, week);
  const FidoAddress two{2, 5020, 2}, three{2, 5020, 3}, stranger{2, 5020, 9};
  const FileSender fromTwo{true, true, two};
  // An empty string means the packet was merged; otherwise the result is the reason for refusing
  // it. This first merge sets the board's sequence to 5, which the duplicate and out-of-order
  // cases below are measured against.
  ASSERT_EQ(MergeLeaguePacket(s, hub, Packet(two, 5, week, {{"Locutus", 300, 2}}), fromTwo), "");
  // Each case differs from an acceptable packet in the one point it tests; the later ones from
  // board two carry sequence 9, so age cannot be the cause. The sender check is off in this hub,
  // yet a sender that is named must still match the packet's board and have used a password.
  const struct {
    LeaguePacket packet;
    FileSender sender;
    std::string why;
  } refused[] = {
      {Packet(two, 5, week, {{"Locutus", 900, 2}}), fromTwo, "it is a duplicate"},
      {Packet(two, 4, week, {{"Locutus", 900, 2}}), fromTwo, "it is out of order"},
      {Packet(stranger, 1, week, {{"Mallory", 900, 2}}), {true, true, stranger}, "its board 2:5020/9 is not in"},
      {Packet(three, 1, week, {{"Mallory", 900, 2}}), fromTwo, "it names the board 2:5020/3 but was sent by 2:5020/2"},
      {Packet(two, 9, week, {{"Locutus", 900, 2}}), {true, false, two}, "it came in a session without a password"},
      {Packet(two, 9, week - 14, {{"Locutus", 900, 2}}), fromTwo, "it is of the week of"},
      {{"Other League", week, {two, 9, {}}}, fromTwo, "it is of the league"},
  };
  // The encoded standings serve as a snapshot: a refusal must leave no trace, not even a raised
  // sequence number.
  const std::string before = EncodeLeagueStandings(s);
  for (const auto& c : refused) {
    const std::string why = MergeLeaguePacket(s, hub, c.packet, c.sender);
    EXPECT_EQ(why.substr(0, c.why.size()), c.why);
    EXPECT_EQ(EncodeLeagueStandings(s), before) << c.why;
  }
  // A checked hub takes nothing whose sender the mailer did not name.
  LeagueFile checked = hub;
  checked.senderCheck = true;
  EXPECT_NE(MergeLeaguePacket(s, checked, Packet(two, 9, week, {}), {}), "");
  // Newer packets replace the board's rows; last week's still count there.
  EXPECT_EQ(MergeLeaguePacket(s, hub, Packet(two, 6, week, {{"Locutus", 450, 3}}), fromTwo), "");
  // Sequence 4 is lower than the 6 already merged, but it belongs to the week before and goes into
  // that week's rows. The empty sender passes because this hub does not check senders.
  EXPECT_EQ(MergeLeaguePacket(s, hub, Packet(two, 4, week - 7, {{"Locutus", 700, 7}}), {}), "");
  ASSERT_EQ(s.current.boards.size(), 1u);
  // 450, not 750: a packet carries the board's standing for the week, so its rows replace the
  // earlier 300 instead of adding to it.
  EXPECT_EQ(s.current.boards[0].rows[0].points, 450);
  EXPECT_EQ(s.mergedSequence(two), 6u);
  RollLeagueWeek(s, week + 7);
  EXPECT_EQ(s.last.week, week);
  EXPECT_TRUE(s.current.boards.empty());
  // The sequence outlives the change of week although the current rows are emptied. Packet numbers
  // run on from week to week, so forgetting it would let an old number pass as new.
  EXPECT_EQ(s.mergedSequence(two), 6u);
}

TEST(LeaguePage, ShowsEveryPlayerAtTheirBoardEscapedAndTheChampion) {
  LeagueStandings s;
  s.league = "Word League";
  s.members = {{{2, 5020, 2}, "Second Board"}, {{2, 5020, 3}, "Third@Board"}};
  RollLeagueWeek(s, 46389);
  s.last.boards = {{{2, 5020, 3}, 2, {{"Picard", 800, 5}}}};
  // The second name holds a colour code and an escape character, and its board has an "@" too.
  // Each "@" and the escape must come out as "?", or a player's name could recolour the page or
  // send commands to the caller's terminal. With 400 points it ranks above Locutus with 350,
  // although its board is listed second.
  s.current.boards = {{{2, 5020, 2}, 3, {{"Locutus", 350, 3}}}, {{2, 5020, 3}, 4, {{"Q@X4Fbad\x1b[2J", 400, 1}}}};
  const std::vector<std::string> plain = LeaguePageLines(s, false);
  const std::string page = [&] {
    std::string t;
    for (const auto& l : plain) t += l + "\n";
    return t;
  }();
  EXPECT_NE(page.find("Last Week's Champ:  Picard @ Third?Board"), std::string::npos) << page;
  EXPECT_NE(page.find("   1 \xb3 Q?X4Fbad?[2J @ Third?Board"), std::string::npos) << page;
  EXPECT_NE(page.find("   2 \xb3 Locutus @ Second Board"), std::string::npos) << page;
  for (const auto& l : plain) EXPECT_EQ(l.size(), 78u) << l;
  EXPECT_EQ(page.find('@' + std::string("X")), std::string::npos);
  // The colour page: the same characters once the codes are taken out.
  for (size_t i = 0; i < plain.size(); ++i) {
    std::string colour = LeaguePageLines(s, true)[i];
    // A colour code is "@X" and two more characters, hence four to erase. The search ends only
    // because names cannot bring in an "@X" of their own that would also be stripped.
    for (size_t at; (at = colour.find("@X")) != std::string::npos;) colour.erase(at, 4);
    EXPECT_EQ(colour, plain[i]);
  }
  const std::string json = FormatLeagueStandings(s, StandingsFormat::Json);
  EXPECT_NE(json.find("\"name\": \"Locutus\", \"board\": \"Second Board\", \"points\": 350"), std::string::npos);
}

// ---- The files ------------------------------------------------------------------

CallDates At(int day, int hour, int minute) { return ComputeCallDates({2025, 3, day, hour, minute, 0}); }

// Holds what the file tests share. The configurations are filled in SetUp because they need the
// path of the temporary directory, and the notes gather what the league code reports so that a
// test can look at the latest one.
class LeagueFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    board = Board(dir.path() + "/b2");
    hub = Hub(dir.path() + "/hub");
    std::filesystem::create_directories(dir.path() + "/b2/in");
    std::filesystem::create_directories(dir.path() + "/hub/in");
  }
  // A board whose week began with the league's letters and with one turn stored.
  void Play(const std::string& name, int32_t points, const CallDates& when, const std::string& folder = "b2") {
    // The score file and the letters are written just once per folder, so a later call adds a turn
    // without undoing letters a test has replaced. The hub's folder can use the board's
    // configuration for its letters because both come from the same text. A failed ASSERT leaves
    // only this method, not the test that called it.
    const std::string b2 = dir.path() + "/" + folder;
    if (!std::filesystem::exists(b2 + "/VORDA.ply")) {
      ASSERT_TRUE(CreateScoreFile(b2 + "/VORDA.ply", when.WeekStart, when.Today));
      dir.write(folder + "/VORDA.DAT", EncodeLettersFile(LeagueWeekLetters(board, when.WeekStart)));
    }
    LoadedScoreTable t = LoadScoreTable(b2 + "/VORDA.ply", when.WeekStart, when.Today);
    ApplyTurnResult(t.table, {name, points, 0, PlayerStanding{}, when});
    ASSERT_TRUE(SaveScoreTable(b2 + "/VORDA.ply", t.table));
  }
  std::vector<std::string> notes;
  LeagueNote note = [this](std::string_view n) { notes.emplace_back(n); };
  test::TempDir dir;
  LeagueFile board, hub;
};

TEST_F(LeagueFiles, ABoardBatchesItsPacketsAndAttachesOnlyTheNewest) {
  const std::string b2 = dir.path() + "/b2";
  Play("Locutus", 300, At(11, 12, 0));
  SendBoardResults(b2, board, At(11, 12, 0), true, note);
  // The list is named after its destination, net and node in four hexadecimal digits each: 5020 is
  // 139c and node 1 is 0001, so this one is for the hub.
  const std::string flo = "b2/out/139c0001.flo";
  ASSERT_TRUE(dir.exists(flo)) << (notes.empty() ? "" : notes.back());
  EXPECT_NE(dir.read(flo).find("league-out/vlp-2-5020-2-1\n"), std::string::npos);
  // Within the batch time, a turn waits for the next packet...
  Play("Seven", 200, At(11, 12, 2));
  // Two minutes after the first packet is inside the five of batch-minutes, so the turn is only
  // marked as pending. At 12:06 six minutes have passed, and a run that stored no turn itself
  // still sends it.
  SendBoardResults(b2, board, At(11, 12, 2), true, note);
  EXPECT_TRUE(ReadBoardLeagueState(b2).pending);
  EXPECT_EQ(ReadBoardLeagueState(b2).sequence, 1u);
  // ... which the next run after it makes, in place of the first.
  SendBoardResults(b2, board, At(11, 12, 6), false, note);
  EXPECT_EQ(ReadBoardLeagueState(b2).sequence, 2u);
  const std::string list = dir.read(flo);
  EXPECT_EQ(list.find("vlp-2-5020-2-1\n"), std::string::npos) << list;
  EXPECT_NE(list.find("vlp-2-5020-2-2\n"), std::string::npos);
  std::string fault;
  const auto p = DecodeLeaguePacket(dir.read("b2/league-out/vlp-2-5020-2-2"), &fault);
  ASSERT_TRUE(p) << fault;
  // The second packet holds the first player too, not just the turn that caused it. That is why
  // the older packet can be dropped from the list and deleted without losing a score.
  ASSERT_EQ(p->result.rows.size(), 2u);
  EXPECT_EQ(p->result.rows[0], (LeagueRow{"Locutus", 300, 1}));
  EXPECT_FALSE(dir.exists("b2/league-out/vlp-2-5020-2-1"));
}

TEST_F(LeagueFiles, ABoardWhoseLettersAreNotTheLeaguesSendsNothingThisWeek) {
  const std::string b2 = dir.path() + "/b2";
  Play("Locutus", 300, At(11, 12, 0));
  LeagueFile other = board;
  other.seed = "another";
  // Has to follow Play, which writes the right letters on its first call.
  dir.write("b2/VORDA.DAT", EncodeLettersFile(LeagueWeekLetters(other, At(11, 12, 0).WeekStart)));
  SendBoardResults(b2, board, At(11, 12, 0), true, note);
  EXPECT_FALSE(dir.exists("b2/out/139c0001.flo"));
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes.back().find("drawn before the board joined"), std::string::npos);
}

TEST_F(LeagueFiles, TheHubMergesSetsAsideWhatItRefusesAndTheBoardsTakeTheStandingsIn) {
  const std::string b2 = dir.path() + "/b2", h = dir.path() + "/hub";
  const CallDates now = At(11, 12, 0);
  Play("Locutus", 300, now);
  SendBoardResults(b2, board, now, true, note);
  // The mailer carries the packet to the hub's inbound, with a forged one
  // and one cut short beside it.
  const std::string packet = dir.read("b2/league-out/vlp-2-5020-2-1");
  dir.write("hub/in/vlp-2-5020-2-1", packet);
  dir.write("hub/in/vlp-2-5020-2-1.cut", packet.substr(0, packet.size() / 2));
  // Encoded properly, so its checksum holds and the refusal can come only from the board not being
  // a member.
  dir.write("hub/in/vlp-2-5020-9-1",
            EncodeLeaguePacket(Packet({2, 5020, 9}, 1, LeagueWeek(now.WeekStart), {{"Mallory", 9999, 7}})));
  const LeagueRun run = MergeLeaguePackets(h, hub, now, std::nullopt, note);
  EXPECT_EQ(run.accepted, 1);
  EXPECT_EQ(run.refused, 2);
  EXPECT_NE(dir.read("hub/league-refused/vlp-2-5020-9-1.why").find("not in the league"), std::string::npos);
  EXPECT_NE(dir.read("hub/league-refused/vlp-2-5020-2-1.cut.why").find("cut short"), std::string::npos);
  // Accepted and refused files alike leave the inbound, so the next run does not meet them again.
  EXPECT_TRUE(std::filesystem::is_empty(h + "/in"));
  // The same packet again changes nothing.
  dir.write("hub/in/vlp-2-5020-2-1", packet);
  const std::string standings = dir.read("hub/VORDA.LGT");
  // Refused as a duplicate, with the standings file unchanged byte for byte. The repeat still has
  // an effect: it shows that the board missed the standings, and below it makes the hub attach
  // them again.
  EXPECT_EQ(MergeLeaguePackets(h, hub, now, std::nullopt, note).refused, 1);
  EXPECT_EQ(dir.read("hub/VORDA.LGT"), standings);
  EXPECT_NE(dir.read("hub/league-refused/vlp-2-5020-2-1.why").find("duplicate"), std::string::npos);
  // The board has not seen the standings that merged it: they go to it again.
  std::filesystem::remove(h + "/out/139c0002.flo");
  dir.write("hub/in/vlp-2-5020-2-1", packet);
  MergeLeaguePackets(h, hub, now, std::nullopt, note);
  ASSERT_TRUE(dir.exists("hub/out/139c0002.flo"));

  // Both boards get the standings attached, to be deleted once sent.
  const std::string toTwo = dir.read("hub/out/139c0002.flo");
  ASSERT_EQ(toTwo.substr(0, 1), "^") << toTwo;
  EXPECT_TRUE(dir.exists("hub/out/139c0003.flo"));
  // Cuts off the leading "^" and the final line end, which leaves a path only while the list holds
  // a single entry.
  const std::string sent = toTwo.substr(1, toTwo.size() - 2);

  // The board takes them in: its bulletin shows the league, and its packet
  // is merged, so it is not sent again.
  board.asciiBulletinPath = b2 + "/LEAGUE.ASC";
  std::filesystem::copy_file(sent, b2 + "/in/vls-2-5020-2-1");
  dir.write("b2/in/vls-bad", "vorda-league-standings 1\nleague Word League\n");
  const LeagueRun took = TakeLeagueStandings(b2, board, At(11, 14, 0), std::nullopt, note);
  EXPECT_EQ(took.accepted, 1);
  EXPECT_EQ(took.refused, 1);
  EXPECT_NE(dir.read("b2/LEAGUE.ASC").find("Locutus @ Second Board"), std::string::npos);
  EXPECT_EQ(ReadBoardLeagueState(b2).merged, 1u);
  // A board that lost its count takes it up again from the standings.
  std::filesystem::remove(b2 + "/VORDA.LGS");
  std::filesystem::copy_file(sent, b2 + "/in/vls-again");
  // With the state and the stored standings both gone, neither can supply the count. Starting over
  // at 1 would make the hub refuse the board's next packet as a duplicate.
  std::filesystem::remove(b2 + "/VORDA.LGT");
  TakeLeagueStandings(b2, board, At(11, 14, 1), std::nullopt, note);
  EXPECT_EQ(ReadBoardLeagueState(b2).sequence, 1u);
  dir.write("b2/out/139c0001.flo", "");
  // A day later is well past the resend time, so the list stays empty only because the standings
  // showed packet 1 as merged.
  SendBoardResults(b2, board, At(12, 14, 0), false, note);
  EXPECT_EQ(dir.read("b2/out/139c0001.flo"), "");
}

TEST_F(LeagueFiles, APacketTheHubHasNotMergedIsAttachedAgainAfterTheResendTime) {
  const std::string b2 = dir.path() + "/b2";
  Play("Locutus", 300, At(11, 12, 0));
  SendBoardResults(b2, board, At(11, 12, 0), true, note);
  dir.write("b2/out/139c0001.flo", "");  // the mailer sent it; the hub lost it
  // Half an hour after the packet was attached is too soon; 61 minutes after, it is attached again
  // under the same sequence number.
  SendBoardResults(b2, board, At(11, 12, 30), false, note);
  EXPECT_EQ(dir.read("b2/out/139c0001.flo"), "");
  SendBoardResults(b2, board, At(11, 13, 1), false, note);
  EXPECT_NE(dir.read("b2/out/139c0001.flo").find("vlp-2-5020-2-1"), std::string::npos);
  // While the mailer is in a session with the hub the list is left alone.
  dir.write("b2/out/139c0001.flo", "");
  dir.write("b2/out/139c0001.bsy", "");
  // Again 61 minutes after the last attachment, so the packet is due and only the .bsy file holds
  // it back. The held attempt does not restart the wait: one minute later, with the file gone, the
  // packet is attached.
  SendBoardResults(b2, board, At(11, 14, 2), false, note);
  EXPECT_EQ(dir.read("b2/out/139c0001.flo"), "");
  std::filesystem::remove(b2 + "/out/139c0001.bsy");
  SendBoardResults(b2, board, At(11, 14, 3), false, note);
  EXPECT_NE(dir.read("b2/out/139c0001.flo").find("vlp-2-5020-2-1"), std::string::npos);
}

TEST_F(LeagueFiles, TheHubsOwnCallersPlayInTheLeagueWhenItListsItself) {
  const std::string h = dir.path() + "/hub";
  hub.members.push_back({hub.address, "Hub Board"});
  Play("Picard", 500, At(11, 12, 0), "hub");
  SendBoardResults(h, hub, At(11, 12, 0), true, note);
  // The hub's own results need no mailer, so no list addressed to itself appears, yet the merge a
  // minute later finds them.
  EXPECT_FALSE(dir.exists("hub/out/139c0001.flo"));
  MergeLeaguePackets(h, hub, At(11, 12, 1), std::nullopt, note);
  std::string error;
  const auto standings = ReadLeagueTable(h, &error);
  ASSERT_TRUE(standings) << error;
  const auto places = LeaguePlaces(*standings, standings->current);
  ASSERT_EQ(places.size(), 1u);
  // The name comes from the member list, not from the hub's boardName, which is "Hub".
  EXPECT_EQ(places[0].board, "Hub Board");
  EXPECT_EQ(places[0].points, 500);
}

}  // namespace
}  // namespace vorda
