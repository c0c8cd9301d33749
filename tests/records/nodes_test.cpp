// Several door processes (the nodes of a BBS) on the same files at once.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "records/maintenance.h"
#include "records/standings.h"
#include "records_call_test.h"

namespace vorda {
namespace {

using test::RecordsCall;
using test::TempDir;

// Child processes that all start at the same moment: each blocks on a pipe
// until every one has been forked, then runs its body; the exit code is the
// body's result (99 when it threw).
class Nodes {
 public:
  explicit Nodes(int count, const std::function<int(int node)>& body) {
    int gate[2];
    if (pipe(gate) != 0) throw std::runtime_error("pipe");
    for (int n = 0; n < count; ++n) {
      const pid_t pid = fork();
      if (pid == 0) {
        ::close(gate[1]);
        char c;
        while (::read(gate[0], &c, 1) > 0) {
        }
        int code = 99;
        try {
          code = body(n);
        } catch (...) {
        }
        _exit(code);
      }
      pids_.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // opens the gate for all of them
  }

  std::vector<int> ExitCodes() {
    std::vector<int> codes;
    for (pid_t pid : pids_) {
      int status = 0;
      waitpid(pid, &status, 0);
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
  }

 private:
  std::vector<pid_t> pids_;
};

// A node's waits for the lock (tries a few ticks apart) take real time,
// 5 ms a tick, while the other nodes hold it; its other waits do not.
void LockWaitsTakeRealTime(RecordsCall& call) {
  call.harness.fake.waiter.passing = [](uint64_t ticks) {
    if (ticks <= 4) usleep(useconds_t(ticks * 5000));
  };
}

TEST(Nodes, RacingScoreUpdatesLoseNothing) {
  TempDir dir;
  {
    RecordsCall first(dir);
    ASSERT_TRUE(first.records.EnsureCurrentWeek());
  }
  constexpr int kNodes = 6, kCallsEach = 5;
  Nodes nodes(kNodes, [&](int node) {
    for (int c = 0; c < kCallsEach; ++c) {
      RecordsCall call(dir, {.userName = "NODE" + std::to_string(node) + " CALLER" + std::to_string(c)});
      LockWaitsTakeRealTime(call);
      if (!call.records.EnsureCurrentWeek()) return 1;
      call.Admit();
      call.harness.fake.console.type("N", call.harness.fake.clock.now() + 100);
      call.EndTurn(10 * node + c + 1);
      if (!call.Notes().empty()) return 2;
    }
    return 0;
  });
  for (int code : nodes.ExitCodes()) EXPECT_EQ(code, 0);

  const ScoreTable stored = test::StoredTable(dir);
  std::map<std::string, int32_t> found;
  for (int r = 3; r <= 75; ++r)
    if (!IsEmptyRecord(stored.rows[r])) found[stored.rows[r].Name] = stored.rows[r].Score;
  EXPECT_EQ(found.size(), size_t(kNodes * kCallsEach));
  for (int node = 0; node < kNodes; ++node)
    for (int c = 0; c < kCallsEach; ++c)
      EXPECT_EQ(found[StoredName("NODE" + std::to_string(node) + " CALLER" + std::to_string(c))], 10 * node + c + 1);
  for (int r = 3; r < 75; ++r) EXPECT_GE(stored.rows[r].Score, stored.rows[r + 1].Score) << r;
  EXPECT_EQ(stored.rows[2].Score, 10 * (kNodes - 1) + kCallsEach);
}

TEST(Nodes, CallsStartingTogetherBeginExactlyOneNewWeek) {
  TempDir dir;
  const double lastWeek = 45718.0;
  ScoreTable old = NewScoreTable(lastWeek, lastWeek);
  old.rows[3] = test::Player("BEST", 650, lastWeek, lastWeek + 2, "22000000");
  old.rows[4] = test::Player("NEXT", 100, lastWeek, lastWeek + 2, "02000000");
  test::PlantTable(dir, old);
  dir.write(kLettersFileName, EncodeLettersFile(DrawWeekLetters(1, SeededDraw(1.0))));

  constexpr int kNodes = 6;
  Nodes nodes(kNodes, [&](int) {
    RecordsCall call(dir, {.when = test::kSunday});
    LockWaitsTakeRealTime(call);
    if (!call.records.EnsureCurrentWeek()) return 1;
    if (call.records.table().rows[1].Name != StoredName("BEST")) return 3;
    return call.ScreenHas("MONTHLY MAINTENANCE GENERATOR") ? 10 : 0;
  });
  const std::vector<int> codes = nodes.ExitCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 10), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), kNodes - 1);

  // A second new week would have crowned "No One Yet".
  const ScoreTable stored = test::StoredTable(dir);
  EXPECT_EQ(stored.rows[1].Name, StoredName("BEST"));
  EXPECT_EQ(stored.rows[1].Score, 650);
  EXPECT_TRUE(IsEmptyRecord(stored.rows[3]));
}

// True while some process holds the lock on the lock file.
bool LockHeld(const std::string& lockPath) {
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  const bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// Waits (really) until `done` holds; false after 20 seconds.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 20000; ++i) {
    if (done()) return true;
    usleep(1000);
  }
  return false;
}

TEST(Nodes, NoNodeWaitsForAnotherNodesCaller) {
  TempDir dir;
  {
    RecordsCall first(dir);
    ASSERT_TRUE(first.records.EnsureCurrentWeek());
  }
  // Each node's caller stops reading whenever the files are locked: a byte
  // sent (or a wait begun) while a lock is held stalls that node until the
  // lock is free, so a node that talked to its caller inside its own lock
  // would stall with every other node waiting behind it.
  constexpr int kNodes = 2, kCallsEach = 20;
  const std::string lockPath = dir.file(kLockFileName);
  Nodes nodes(kNodes, [&](int node) {
    bool stalled = false;
    for (int c = 0; c < kCallsEach; ++c) {
      RecordsCall call(dir, {.userName = "NODE" + std::to_string(node) + " CALLER" + std::to_string(c), .remote = true});
      LockWaitsTakeRealTime(call);
      call.harness.fake.fakeLine.watch = [&] {
        for (int ms = 0; !stalled && LockHeld(lockPath); ++ms) {
          if (ms == 2000) {
            stalled = true;
            return;
          }
          usleep(1000);
        }
      };
      if (!call.records.EnsureCurrentWeek()) return 1;
      call.Admit();
      call.harness.fake.console.type("N", call.harness.fake.clock.now() + 100);
      call.EndTurn(10 * node + c + 1);
      if (call.harness.fake.fakeLine.written.find("Writing VORDA Color Bulletin") == std::string::npos) return 2;
    }
    return stalled ? 3 : 0;
  });
  for (int code : nodes.ExitCodes()) EXPECT_EQ(code, 0);
  int players = 0;
  const ScoreTable stored = test::StoredTable(dir);
  for (int r = 3; r <= 75; ++r) players += stored.rows[r].Name.rfind("NODE", 0) == 0;
  EXPECT_EQ(players, kNodes * kCallsEach);
}

TEST(Nodes, SaturdayMidnightBeginsOneWeekAndKeepsEachResultInItsWeek) {
  TempDir dir;
  const double week = 45725.0, nextWeek = week + 7;  // Sundays 3/9/2025 and 3/16/2025
  ScoreTable planted = NewScoreTable(week, week + 1);
  planted.rows[1] = test::Player("OLD CHAMP", 400, week, week);
  planted.rows[2] = test::Player("RECORD HOLDER", 1500, 45000.0, 45000.0, "22222220");
  planted.rows[3] = test::Player("WEEK BEST", 700, week, week + 3, "00020000");
  planted.rows[4] = test::Player("WEEK NEXT", 90, week, week + 4, "00002000");
  test::PlantTable(dir, planted);
  dir.write(kLettersFileName, EncodeLettersFile(DrawWeekLetters(1, SeededDraw(1.0))));

  // Four kinds of call, four of each, every node with its own clock:
  //   0 plays and stores on Saturday before midnight;
  //   1 starts on Saturday and reaches the score update after a Sunday
  //     node has begun the new week;
  //   2 starts on Saturday and reaches the week's files after midnight (a
  //     caller slow at the terminal check);
  //   3 starts on Sunday.
  // The Saturday work of kinds 0 and 1 is done before any clock reads
  // Sunday, as on one machine; from then on the nodes race.
  enum Kind { kEarlySaturday, kLateSaturday, kCrossedMidnight, kSunday };
  constexpr int kNodes = 16;
  const LocalDateTime saturday{2025, 3, 15, 23, 59, 30}, sunday{2025, 3, 16, 0, 0, 5};
  auto name = [](int node) {
    static const char* const kinds[] = {"SAT EARLY ", "SAT LATE ", "SAT CROSSED ", "SUNDAY "};
    return kinds[node % 4] + std::to_string(node / 4);
  };
  const int32_t earlyScores[] = {800, 300, 200, 50};
  auto score = [&](int node) {
    switch (node % 4) {
      case kEarlySaturday: return earlyScores[node / 4];
      case kLateSaturday: return 5000 + node;  // would top every table if stored
      default: return 60 + node;
    }
  };
  auto saturdayDone = [&] {
    int done = 0;
    for (int n = 0; n < kNodes; ++n) done += dir.exists("saturday-done-" + std::to_string(n));
    return done == kNodes / 2;
  };
  const std::string maintenanceTitle = "MONTHLY MAINTENANCE GENERATOR";

  Nodes nodes(kNodes, [&](int node) {
    const Kind kind = Kind(node % 4);
    RecordsCall call(dir, {.userName = name(node), .when = kind == kSunday ? sunday : saturday, .remote = true});
    LockWaitsTakeRealTime(call);
    auto markSaturdayDone = [&] { dir.write("saturday-done-" + std::to_string(node), ""); };
    int maintenance = 0;
    auto ensureWeek = [&] {
      const bool ok = call.records.EnsureCurrentWeek();
      maintenance = call.ScreenHas(maintenanceTitle) ? 16 : 0;
      return ok;
    };
    auto update = [&] {
      call.Admit();
      call.harness.fake.console.type("N", call.harness.fake.clock.now() + 200);
      call.EndTurn(score(node));
    };
    const std::string& toCaller = call.harness.fake.fakeLine.written;
    const bool told = [&] {
      switch (kind) {
        case kEarlySaturday:
        case kLateSaturday:
          if (!ensureWeek()) throw 1;
          if (kind == kEarlySaturday) update();
          markSaturdayDone();
          if (kind == kEarlySaturday) return toCaller.find(kWeekEndedDuringTurn) != std::string::npos;
          if (!WaitFor([&] { return std::floor(test::StoredTable(dir).rows[1].WeekOf) == nextWeek; })) throw 2;
          call.harness.fake.calendar.value = sunday;
          update();
          // Its standings from then on are the new week's, with the new champion.
          call.records.BuildStandingsPage(StandingsTarget::Screen);
          if (call.Screen(3).find("SAT EARLY 0") == std::string::npos ||
              call.Screen(5).find("On Week Of  3/9/2025") == std::string::npos)
            throw 5;
          return toCaller.find(kWeekEndedDuringTurn) != std::string::npos;
        case kCrossedMidnight:
        case kSunday:
          if (!WaitFor(saturdayDone)) throw 2;
          call.harness.fake.calendar.value = sunday;
          if (!ensureWeek()) throw 1;
          if (call.records.dates().Weekday != 1 || std::floor(call.records.dates().WeekStart) != nextWeek) throw 3;
          update();
          return toCaller.find(kWeekEndedDuringTurn) != std::string::npos;
      }
      return false;
    }();
    const bool toldRight = told == (kind == kLateSaturday);
    return (toldRight ? 0 : 4) + maintenance;
  });

  const std::vector<int> codes = nodes.ExitCodes();
  int maintenances = 0;
  for (int n = 0; n < kNodes; ++n) {
    EXPECT_EQ(codes[n] & 15, 0) << name(n);
    maintenances += (codes[n] & 16) != 0;
  }
  EXPECT_EQ(maintenances, 1);

  // The week's best, stored on Saturday, is crowned; the highest score stays.
  const ScoreTable stored = test::StoredTable(dir);
  EXPECT_EQ(stored.rows[1].Name, StoredName("SAT EARLY 0"));
  EXPECT_EQ(stored.rows[1].Points, 800);
  EXPECT_EQ(std::floor(stored.rows[1].WeekOf), nextWeek);
  EXPECT_EQ(stored.rows[2], planted.rows[2]);
  // The new week holds exactly the Sunday results, each marked on Sunday.
  std::map<std::string, PlayerRecord> found;
  for (int r = 3; r <= 75; ++r)
    if (!IsEmptyRecord(stored.rows[r])) found[stored.rows[r].Name] = stored.rows[r];
  EXPECT_EQ(found.size(), size_t(kNodes / 2));
  for (int n = 0; n < kNodes; ++n) {
    if (n % 4 < kCrossedMidnight) continue;
    const PlayerRecord& row = found[StoredName(name(n))];
    EXPECT_EQ(row.Score, score(n)) << name(n);
    EXPECT_EQ(std::floor(row.WeekOf), nextWeek) << name(n);
    EXPECT_EQ(row.DayFlags, "20000000") << name(n);
  }
}

// Sixteen nodes whose clocks straddle Saturday midnight by a second or two
// call at the same moment: the first Sunday node begins the week, once; a
// Saturday node either plays in the old week (stored there, or told the
// week ended) or, once the new week stands, turns its caller away.
TEST(Nodes, ClocksStraddlingMidnightBeginOneWeekAndLoseNoSundayResult) {
  TempDir dir;
  const double week = 45725.0, nextWeek = week + 7;
  ScoreTable planted = NewScoreTable(week, week + 1);
  planted.rows[3] = test::Player("WEEK BEST", 700, week, week + 3, "00020000");
  test::PlantTable(dir, planted);
  dir.write(kLettersFileName, EncodeLettersFile(DrawWeekLetters(1, SeededDraw(1.0))));

  constexpr int kNodes = 16;
  enum Code { kStored = 0, kWeekEnded = 1, kTurnedAway = 2, kWrong = 3, kMaintenance = 16 };
  auto sundayNode = [](int node) { return node % 2 == 0; };
  Nodes nodes(kNodes, [&](int node) -> int {
    const LocalDateTime when = sundayNode(node) ? LocalDateTime{2025, 3, 16, 0, 0, node % 4 == 0 ? 1 : 2}
                                                : LocalDateTime{2025, 3, 15, 23, 59, node % 4 == 1 ? 58 : 59};
    RecordsCall call(dir, {.userName = "NODE " + std::to_string(node), .when = when});
    LockWaitsTakeRealTime(call);
    if (!call.records.EnsureCurrentWeek()) {
      const bool told = call.Notes().size() == 1 && call.Notes()[0].find("no new week was started") != std::string::npos;
      return !sundayNode(node) && told ? int(kTurnedAway) : int(kWrong);
    }
    const int maintenance = call.ScreenHas("MONTHLY MAINTENANCE GENERATOR") ? kMaintenance : 0;
    call.Admit();
    call.harness.fake.console.type("N", call.harness.fake.clock.now() + 100);
    switch (call.EndTurn(10 + node)) {
      case Records::Stored::Yes: return kStored + maintenance;
      case Records::Stored::WeekEnded: return (sundayNode(node) ? kWrong : kWeekEnded) + maintenance;
      case Records::Stored::No: break;
    }
    return kWrong;
  });
  const std::vector<int> codes = nodes.ExitCodes();
  int maintenances = 0;
  for (int n = 0; n < kNodes; ++n) {
    EXPECT_NE(codes[n] & 15, kWrong) << n;
    if (sundayNode(n)) {
      EXPECT_EQ(codes[n] & 15, kStored) << n;
    }
    maintenances += (codes[n] & kMaintenance) != 0;
  }
  EXPECT_EQ(maintenances, 1);

  const ScoreTable stored = test::StoredTable(dir);
  EXPECT_EQ(std::floor(stored.rows[1].WeekOf), nextWeek);
  EXPECT_EQ(stored.rows[1].Name, StoredName("WEEK BEST"));
  EXPECT_EQ(stored.rows[1].Score, 700);
  std::map<std::string, int32_t> found;
  for (int r = 3; r <= 75; ++r)
    if (!IsEmptyRecord(stored.rows[r])) found[stored.rows[r].Name] = stored.rows[r].Score;
  EXPECT_EQ(found.size(), size_t(kNodes / 2));
  for (int n = 0; n < kNodes; n += 2) EXPECT_EQ(found[StoredName("NODE " + std::to_string(n))], 10 + n) << n;
}

}  // namespace
}  // namespace vorda
