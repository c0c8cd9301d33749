// Whole calls: from the configuration through the admission, the menu and a
// game to the ways out, and every end that the kit decides itself.

#include <cmath>

#include "platform/scan_codes.h"
#include "session/call_fixture.h"

namespace vorda::test {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr const char* kLossText = "Loss of Carrier has been detected.";

TEST_F(CallTest, LocalCallPlaysAGameStoresItAndShowsTheStandings) {
  Machine({.remote = false});
  Keys("3" + FullGameKeys() + "Y ");
  const CallEnd end = Run();
  ASSERT_TRUE(end.programExit);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(F().console.pendingKeys(), 0u) << "the call ended before the script did";

  // The first call of the week made both files; the score update stored the
  // caller with today (Wednesday) marked, and wrote both bulletins.
  EXPECT_EQ(Read("VORDA.ply").size(), 4275u);
  EXPECT_EQ(Read("VORDA.DAT").size(), 1337u);
  const ScoreTable table = ReadTable();
  const PlayerRecord& row = table.rows[3];
  EXPECT_EQ(row.Name, StoredName("Test Caller"));
  EXPECT_EQ(row.DayFlags, "00020000");
  EXPECT_EQ(row.Points, row.Score);
  EXPECT_TRUE(IsEmptyRecord(table.rows[4]));
  const std::string ascii = Read("ASCII.BLT");
  const std::string color = Read("COLOR.BLT");
  EXPECT_TRUE(Contains(ascii, "Test Caller"));
  EXPECT_FALSE(Contains(ascii, "@X"));
  EXPECT_TRUE(Contains(color, "@X0C" + StoredName("Test Caller")));
}

TEST_F(CallTest, MenuKeysShowInstructionsThenStandingsThenPlay) {
  Machine({});
  WriteWeek({});
  Keys("123QYYN");
  ASSERT_TRUE(Run().programExit);
  const std::string sent = Sent();

  // "1": the instructions with menu B below them.
  const size_t instructions = sent.find("VORDA  Instructions");
  ASSERT_NE(instructions, std::string::npos);
  const size_t menuB = sent.find("\x1b[2J", sent.find("    Your Choice ?      ", instructions));
  ASSERT_NE(menuB, std::string::npos);
  VideoBuffer screen = CallerScreen(menuB);
  EXPECT_EQ(Trimmed(screen, 1), "                       VORDA  Instructions");
  EXPECT_EQ(At(screen, 22, 8, 36), "    2 -  View Scores                ");
  EXPECT_EQ(At(screen, 22, 44, 30), "    3 -  Play Game            ");
  EXPECT_EQ(At(screen, 23, 8, 23), "    Your Choice ?      ");
  EXPECT_EQ(At(screen, 23, 44, 30), "    4 -  Quit to BBS          ");

  // "2": the standings with menu C below them.
  const size_t standings = sent.find("Last Week's Champ", menuB);
  ASSERT_NE(standings, std::string::npos);
  const size_t menuC = sent.find("\x1b[2J", sent.find("    Your Choice ?      ", standings));
  ASSERT_NE(menuC, std::string::npos);
  screen = CallerScreen(menuC);
  EXPECT_EQ(At(screen, 2, 2, 21), "    Last Week's Champ");
  EXPECT_EQ(At(screen, 21, 8, 30), "    1 -  View Instructions    ");
  EXPECT_EQ(At(screen, 21, 44, 30), "    3 -  Play Game            ");
  EXPECT_EQ(At(screen, 22, 8, 23), "    Your Choice ?      ");
  EXPECT_EQ(At(screen, 22, 44, 30), "    4 -  Quit to BBS          ");
  EXPECT_NE(sent.find("Put letter in Grid", menuC), std::string::npos);

  // "3": the game; quitting it at once still counts the day.
  EXPECT_EQ(ReadTable().rows[3].DayFlags, "00020000");
}

TEST_F(CallTest, MenuAStandsOnTheTitleScreenAndIgnoresOtherKeys) {
  Machine({});
  WriteWeek({});
  Keys("x9 4");
  ASSERT_TRUE(Run().programExit);
  const std::string sent = Sent();
  const size_t farewell = sent.find("thanks you for playing");
  ASSERT_NE(farewell, std::string::npos);
  const VideoBuffer screen = CallerScreen(sent.rfind("\x1b[2J", farewell));
  EXPECT_EQ(At(screen, 17, 8, 36), "    1 -  View Instructions          ");
  EXPECT_EQ(At(screen, 18, 8, 36), "    2 -  View Scores                ");
  EXPECT_EQ(At(screen, 17, 44, 30), "    3 -  Play Game            ");
  EXPECT_EQ(At(screen, 18, 44, 30), "    4 -  Quit to BBS          ");
  EXPECT_EQ(At(screen, 19, 28, 23), "    Your Choice ?      ");
  EXPECT_EQ(screen.at(17, 9).attr, 15);  // white on black
  EXPECT_FALSE(Contains(sent, "VORDA  Instructions"));
  EXPECT_FALSE(Contains(sent, "Last Week's Champ"));
}

struct AdmissionCase {
  const char* name;
  LocalDateTime when;
  std::string flags;  // the caller's row as stored; empty: no row yet
  std::string keys;
  std::string shown;      // a text the caller must have been sent
  std::string flagsAfter;  // the caller's row afterwards
  int pointsAfter;
};

TEST_F(CallTest, AdmissionByWeekdayAndDayFlags) {
  const LocalDateTime tuesday{2026, 3, 3, 10, 0, 0};
  const LocalDateTime sunday{2026, 3, 1, 10, 0, 0};
  const std::string missed = "Want to play a missed day ?";
  const std::string sorry = " SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !";
  const AdmissionCase cases[] = {
      {"new caller", tuesday, "", "3QYYN", "Put letter in Grid", "00200000", 0},
      {"today open", tuesday, "22000000", "3QYYN", "Put letter in Grid", "22200000", 40},
      {"Sunday missed", tuesday, "02200000", "y3QYYN", missed, "22200000", 40},
      {"Monday missed", tuesday, "20200000", "Y3QYYN", missed, "22200000", 40},
      {"Monday missed, Sunday open", tuesday, "00200000", "Y3QYYN", missed, "02200000", 40},
      {"missed day declined", tuesday, "02200000", "xN" "N", missed, "02200000", 40},
      {"all played", tuesday, "22200000", "N", sorry, "22200000", 40},
      {"Sunday played", sunday, "20000000", "N", sorry, "20000000", 40},
  };
  for (const AdmissionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Machine({}, c.when);
    if (c.flags.empty())
      WriteWeek({Player("Someone Else", 90, "20000000")});
    else
      WriteWeek({Player("Test Caller", 40, c.flags)});
    Keys(c.keys);
    ASSERT_TRUE(Run().programExit);
    EXPECT_TRUE(Contains(Sent(), c.shown));
    EXPECT_TRUE(Contains(Sent(), "Returning you to Night Owl BBS"));
    EXPECT_EQ(F().fakeLine.byteAvailable(), false) << "keys left over";

    const ScoreTable table = ReadTable();
    const int row = FindPlayerRow(table, "Test Caller");
    ASSERT_FALSE(IsEmptyRecord(table.rows[row]));
    EXPECT_EQ(table.rows[row].DayFlags, c.flagsAfter);
    EXPECT_EQ(table.rows[row].Score, c.pointsAfter);
  }
}

TEST_F(CallTest, NewCallerInAFullTableStartsAfreshInTheLastRow) {
  // Row 75 belongs to another player; the caller takes it over but not
  // that player's points or played days.
  Machine({}, {2026, 3, 3, 10, 0, 0});
  std::vector<PlayerRecord> players;
  for (int i = 0; i < 73; ++i) players.push_back(Player("Player " + std::to_string(i), 50, "22200000"));
  WriteWeek(players);
  Keys("3QYYN");
  ASSERT_TRUE(Run().programExit);
  EXPECT_FALSE(Contains(Sent(), "SORRY"));
  const ScoreTable table = ReadTable();
  const PlayerRecord& last = table.rows[75];
  EXPECT_EQ(last.Name, StoredName("Test Caller"));
  EXPECT_EQ(last.Score, 0);
  EXPECT_EQ(last.DayFlags, "00200000");
}

TEST_F(CallTest, RefusalOffersTheStandingsAtColumn21) {
  Machine({}, {2026, 3, 3, 10, 0, 0});
  WriteWeek({Player("Test Caller", 40, "22200000")});
  const std::string before = Read("VORDA.ply");
  Keys("Y ");
  ASSERT_TRUE(Run().programExit);
  const std::string sent = Sent();
  const size_t standings = sent.find("Last Week's Champ");
  ASSERT_NE(standings, std::string::npos);
  const VideoBuffer screen = CallerScreen(sent.rfind("\x1b[2J", standings));
  EXPECT_EQ(At(screen, 16, 17, 45), " SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !");
  EXPECT_EQ(At(screen, 17, 17, 45), "  YOU CAN'T PLAY AGAIN UNTIL TOMORROW!       ");
  EXPECT_EQ(At(screen, 18, 21, 24), "View The Top 12 Scores? ");
  EXPECT_EQ(Read("VORDA.ply"), before);
}

struct TerminalCase {
  std::string graphics;
  std::string keys;
  bool warned;
  bool menu;
};

TEST_F(CallTest, TerminalCheckWarnsCallersWithoutAnsi) {
  const std::string warning =
      "This game uses extensive Ansi graphics .\r\nAnsi not detected ! \r\n"
      "You may end up with garbage characters .\r\non your screen if you continue .....\r\n"
      "Do you want to continue ..(C)..\r\nor do you want to leave ..(L)..\r\n";
  const TerminalCase cases[] = {
      {"", "xc4", true, true},
      {"0", "C4", true, true},
      {"0", "l", true, false},
      {"2", "4", false, true},
      {"1", "4", false, true},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE("graphics \"" + c.graphics + "\" keys " + c.keys);
    TearDown();
    SetUp();
    Machine({.graphics = c.graphics});
    WriteWeek({});
    Keys(c.keys);
    ASSERT_TRUE(Run().programExit);
    const std::string sent = Sent();
    EXPECT_EQ(Contains(sent, warning), c.warned);
    EXPECT_EQ(Contains(sent, "Your Choice ?"), c.menu);
    EXPECT_TRUE(Contains(sent, "Ann Lee and Halvorsen thanks you for playing this game!"));
    EXPECT_TRUE(Contains(sent, "Returning you to Night Owl BBS"));
  }
}

// The caller's graphics code, as the drop file wrote it, through the whole
// call: the emulation the caller is served in (its clear and its colours),
// the banner's label on the sysop's screen and the terminal check's warning
// each follow their own rule.
TEST_F(CallTest, AGraphicsCodeDecidesEmulationBannerLabelAndWarning) {
  const std::string ansiClear = "\x1b[0m\x1b[2J";
  enum Colours { None, Ansi, Avatar };
  struct Case {
    std::string graphics;
    std::string clear;
    Colours colours;
    std::string label;
    bool warned;
  };
  const Case cases[] = {
      {"", "\f", None, "       ", true},         {"0", "\f", None, "(ASCII)", true},
      {"1", ansiClear, Ansi, " (ANSI)", false},  {"2", "\f", Avatar, "  (AVT)", false},
      {"3", "\f", Avatar, "  (AVT)", true},      {"2x", "\f", Avatar, "  (AVT)", true},
      {"02", "\f", Avatar, "       ", true},     {" 1", ansiClear, Ansi, "       ", true},
      {"Y", "\f", None, "  (AVT)", true},        {"-1", "\f", Ansi, "       ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("graphics \"" + c.graphics + "\"");
    TearDown();
    SetUp();
    Machine({.graphics = c.graphics});
    WriteWeek({});
    Keys(c.warned ? "C4" : "4");
    ASSERT_TRUE(Run().programExit);
    const std::string sent = Sent();
    EXPECT_TRUE(sent.starts_with(c.clear));
    EXPECT_EQ(Contains(sent, "\x1b[3"), c.colours == Ansi);
    EXPECT_EQ(Contains(sent, "\x16\x01"), c.colours == Avatar);
    EXPECT_EQ(Contains(sent, "Ansi not detected ! "), c.warned);
    EXPECT_TRUE(Contains(sent, "Returning you to Night Owl BBS"));
    EXPECT_EQ(At(SysopScreen(), 24, 66, 14), c.label + "  (DOS)");
  }
}

TEST_F(CallTest, ACallerAtTheTerminalCheckAcrossSaturdayMidnightJoinsTheNewWeek) {
  // The call starts on Saturday; while its plain-text caller reads the
  // warning, midnight passes and another node begins Sunday's week.
  const LocalDateTime saturday{2026, 3, 7, 23, 59, 0}, sunday{2026, 3, 8, 0, 1, 0};
  Machine({.graphics = "0"}, sunday);
  WriteWeek({Player("SUNDAY PLAYER", 700, "20000000")});
  const std::string before = Read("VORDA.ply");
  F().calendar.value = saturday;
  const uint64_t midnight = F().clock.now() + uint64_t(60 * Clock::kTicksPerSecond);
  F().calendar.source = [&] { return F().clock.now() < midnight ? saturday : sunday; };
  F().fakeLine.receive("C", midnight + 100);
  F().fakeLine.receive("3" + FullGameKeys() + "N", midnight + 200);

  ASSERT_TRUE(Run().programExit);
  EXPECT_FALSE(Contains(Sent(), "MONTHLY MAINTENANCE GENERATOR"));
  EXPECT_TRUE(Contains(Sent(), "Playing Day = 3/8/2026"));
  // Sunday's result stays, and the caller's turn is Sunday's, in that week.
  const ScoreTable after = DecodeScoreTable(Read("VORDA.ply"), 0, 0);
  EXPECT_EQ(after.rows[1], DecodeScoreTable(before, 0, 0).rows[1]);
  int found = 0;
  for (int r = 3; r <= 4; ++r) {
    const PlayerRecord& row = after.rows[r];
    EXPECT_EQ(std::floor(row.WeekOf), 46089.0) << r;  // Sunday 3/8/2026
    EXPECT_EQ(row.DayFlags, "20000000") << r;
    found += row.Name == StoredName("SUNDAY PLAYER") ? 1 : row.Name == StoredName("Test Caller") ? 2 : 0;
  }
  EXPECT_EQ(found, 3);
}

TEST_F(CallTest, ConfigurationThatCannotBeUsedStopsBeforeTheKit) {
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "short");
    TearDown();
    SetUp();
    if (missing) {
      std::filesystem::remove("VORDA.CFG");
    } else {
      std::vector<std::string> lines = ConfigLines();
      lines.resize(9);
      WriteConfig(lines);
    }
    Machine({});
    Keys("4");
    const CallEnd end = Run();
    EXPECT_FALSE(end.programExit);
    EXPECT_EQ(end.code, 0);
    EXPECT_TRUE(Contains(end.sysop, "VORDA.CFG")) << end.sysop;
    if (!missing) { EXPECT_TRUE(Contains(end.sysop, "line 10")) << end.sysop; }
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(F().console.presents, 0);
    EXPECT_FALSE(Exists("VORDA.ply"));
  }
}

TEST_F(CallTest, WeekFilesThatCannotBeReadEndTheCallPolitely) {
  Machine({});
  std::filesystem::create_directory("VORDA.ply");  // there, but no file to read
  Keys("4");
  ASSERT_TRUE(Run().programExit);
  const std::string sent = Sent();
  EXPECT_TRUE(Contains(sent, "The game is not available right now. Please try again later."));
  EXPECT_TRUE(Contains(sent, "Returning you to Night Owl BBS"));
  EXPECT_FALSE(Contains(sent, "Your Choice ?"));
  EXPECT_TRUE(std::filesystem::is_directory("VORDA.ply"));
}

// ---- Ends that the kit decides ---------------------------------------------

TEST_F(CallTest, TimeRunningOutMidGameStoresNothing) {
  Machine({.minutes = 2});
  WriteWeek({Player("Test Caller", 40, "00000000"), Player("Someone Else", 10, "20000000")});
  const std::string before = Read("VORDA.ply");
  Keys("3EGA1Y");  // one letter placed, then the caller stops typing
  const CallEnd end = Run();
  ASSERT_TRUE(end.programExit);
  const std::string sent = Sent();
  EXPECT_TRUE(Contains(sent, "**** Time Limit Exceeded. Call Back Tomorrow ****"));
  EXPECT_FALSE(Contains(sent, kLossText));  // the sysop's screen only
  EXPECT_FALSE(Contains(sent, "thanks you for playing"));
  EXPECT_EQ(Read("VORDA.ply"), before);
  // The bulletins are rewritten from the table as it stood.
  EXPECT_TRUE(Contains(Read("ASCII.BLT"), "Test Caller"));

  EXPECT_TRUE(Contains(sent, "Grid not completed .. skipping checking routine."));
  EXPECT_EQ(Trimmed(SysopScreen(), 1), kLossText);
}

TEST_F(CallTest, CarrierDroppedAtAGamePromptEndsAtOnceAndStoresNothing) {
  Machine({});
  WriteWeek({Player("Test Caller", 40, "00000000"), Player("Someone Else", 10, "20000000")});
  const std::string before = Read("VORDA.ply");
  Keys("3EGA1Y");  // one letter placed; the next letter's prompt waits
  const uint64_t drop = F().clock.now() + 2000;
  F().fakeLine.dropCarrier(drop);
  ASSERT_TRUE(Run().programExit);
  EXPECT_TRUE(Contains(Sent(), "Working on letter number : 2"));
  EXPECT_LE(F().clock.now(), drop + 36);  // gone within two seconds, not when the time runs out
  EXPECT_FALSE(Contains(Sent(), "**** Time Limit Exceeded. Call Back Tomorrow ****"));
  EXPECT_EQ(Read("VORDA.ply"), before);
  EXPECT_EQ(Trimmed(SysopScreen(), 1), kLossText);
  EXPECT_EQ(F().fakeLine.closes, 1);
}

TEST_F(CallTest, CarrierDroppedWhileTheScoresAreUpdatedStillStoresTheFinishedGame) {
  Machine({});
  WriteWeek({Player("Test Caller", 40, "00000000")});
  Keys("3" + FullGameKeys());
  // The caller hangs up as soon as "Updating Score Files..." reaches him.
  F().fakeLine.watch = [this] {
    if (Contains(F().fakeLine.written + F().fakeLine.pending, "Updating Score Files...")) F().fakeLine.dropCarrier();
  };
  ASSERT_TRUE(Run().programExit);
  const ScoreTable table = ReadTable();
  const PlayerRecord& row = table.rows[3];
  EXPECT_EQ(row.Name, StoredName("Test Caller"));
  EXPECT_EQ(row.DayFlags, "00020000");
  EXPECT_EQ(Trimmed(SysopScreen(), 1), kLossText);
}

TEST_F(CallTest, CarrierDroppedDuringAnyKeyWait) {
  // At the missed-day question the week is loaded: the bulletins are
  // rewritten and the caller's day stays open.
  std::vector<std::string> lines = ConfigLines();
  lines[9] = "NONE";
  WriteConfig(lines);
  Machine({}, {2026, 3, 3, 10, 0, 0});
  WriteWeek({Player("Test Caller", 40, "02200000")});
  const std::string before = Read("VORDA.ply");
  F().fakeLine.dropCarrier(F().clock.now() + 200);
  const CallEnd end = Run();
  ASSERT_TRUE(end.programExit);
  EXPECT_TRUE(Contains(Sent(), "Want to play a missed day ?"));
  EXPECT_EQ(Read("VORDA.ply"), before);
  EXPECT_FALSE(Exists("ASCII.BLT"));
  EXPECT_TRUE(Exists("COLOR.BLT"));
  const VideoBuffer& screen = SysopScreen();
  EXPECT_EQ(Trimmed(screen, 1), kLossText);
  EXPECT_EQ(Trimmed(screen, 18), "   Grid not completed .. skipping checking routine.");
  EXPECT_EQ(F().fakeLine.closes, 1);
}

TEST_F(CallTest, CarrierDroppedAtTheTerminalCheckLeavesTheBulletinsAlone) {
  // Before the week's files are loaded the table in memory holds nothing
  // true, so the bulletins on disk are kept as they are.
  Machine({.graphics = "0"});
  WriteWeek({Player("Test Caller", 40, "00000000")});
  Write("ASCII.BLT", "last week's bulletin");
  F().fakeLine.dropCarrier(F().clock.now() + 100);
  ASSERT_TRUE(Run().programExit);
  EXPECT_TRUE(Contains(Sent(), "Do you want to continue ..(C).."));
  EXPECT_EQ(Trimmed(SysopScreen(), 1), kLossText);
  std::string rows;  // a plain-text caller's screen: the message may wrap
  for (int row = 2; row <= 23; ++row) rows += SysopScreen().rowText(row);
  EXPECT_TRUE(Contains(rows, "Grid not completed .. skipping checking routine."));
  EXPECT_EQ(Read("ASCII.BLT"), "last week's bulletin");
  EXPECT_FALSE(Exists("COLOR.BLT"));
}

TEST_F(CallTest, SysopAltXEndsLikeALostCarrier) {
  // At the missed-day question (an any-key wait) and at the main menu (a
  // hot-key prompt) alike.
  struct Case {
    const char* what;
    const char* flags;
    const char* shown;
  };
  const Case cases[] = {
      {"missed-day question", "02200000", "Want to play a missed day ?"},
      {"main menu", "00000000", "Your Choice ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine({}, {2026, 3, 3, 10, 0, 0});
    WriteWeek({Player("Test Caller", 40, c.flags)});
    const std::string before = Read("VORDA.ply");
    F().console.alt(scan::kAltX, F().clock.now() + 2000);
    const CallEnd end = Run();
    ASSERT_TRUE(end.programExit);
    EXPECT_TRUE(Contains(Sent(), c.shown));
    EXPECT_FALSE(Contains(Sent(), "Time Limit Exceeded"));
    EXPECT_FALSE(Contains(Sent(), "thanks you for playing"));
    EXPECT_EQ(Trimmed(SysopScreen(), 1), kLossText);
    EXPECT_EQ(Read("VORDA.ply"), before);
    EXPECT_TRUE(Exists("ASCII.BLT"));
  }
}

TEST_F(CallTest, QuittingFromTheMenuIsNotALostCarrier) {
  Machine({});
  WriteWeek({});
  Keys("4");
  ASSERT_TRUE(Run().programExit);
  EXPECT_NE(Trimmed(SysopScreen(), 1), kLossText);
  EXPECT_FALSE(Exists("ASCII.BLT"));
  EXPECT_EQ(F().fakeLine.closes, 1);
}

}  // namespace
}  // namespace vorda::test
