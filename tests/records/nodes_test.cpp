// Several door processes (the nodes of a BBS) on the same files at once.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <vector>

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
      if (!call.records.EnsureCurrentWeek()) return 1;
      call.Admit();
      call.harness.fake.console.type("N", call.harness.fake.clock.now() + 100);
      call.records.UpdateScores(10 * node + c + 1, 0, "00000000");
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
  Nodes nodes(kNodes, [&](int node) {
    RecordsCall call(dir, {.when = test::kSunday});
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

}  // namespace
}  // namespace vorda
