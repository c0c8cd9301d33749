// Waits for the lock on VORDA.lck while something else holds it: each is
// bounded, a hang-up during one frees the node soon after it ends, and
// nothing is written without the lock.  The lock is held by this test
// process through another open of the file, as another node would.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/files.h"
#include "records/maintenance.h"
#include "records_call_test.h"

namespace vorda {
namespace {

namespace fs = std::filesystem;
using test::RecordsCall;
using test::TempDir;

constexpr uint64_t kTicksPerSecond = 18;  // whole ticks of a second, rounded down

class LockWait : public ::testing::Test {
 protected:
  TempDir dir;

  std::unique_ptr<RecordsCall> Call(test::CallOptions o = {}) { return test::AdmittedCall(dir, std::move(o)); }
  void Hold() {
    holder.emplace(dir.file(kLockFileName));
    ASSERT_TRUE(holder->held());
  }
  // The holder lets go once the call's clock has reached `tick`.
  void ReleaseAt(RecordsCall& call, uint64_t tick) {
    call.harness.fake.waiter.passing = [this, &call, tick](uint64_t) {
      if (call.harness.fake.clock.now() >= tick) holder.reset();
    };
  }
  bool NoteHas(const RecordsCall& call, std::string_view text) const {
    for (const std::string& n : call.Notes())
      if (n.find(text) != std::string::npos) return true;
    return false;
  }

  std::optional<FileLock> holder;
};

TEST_F(LockWait, AtStartUpTheCallerIsTurnedAwayAfterThirtySeconds) {
  { RecordsCall first(dir); ASSERT_TRUE(first.records.EnsureCurrentWeek()); }
  const std::string score = dir.read(kScoreFileName);
  Hold();
  RecordsCall call(dir);
  const uint64_t begun = call.harness.fake.clock.now();
  EXPECT_FALSE(call.records.EnsureCurrentWeek());
  const uint64_t waited = call.harness.fake.clock.now() - begun;
  EXPECT_GE(waited, 30 * kTicksPerSecond);
  EXPECT_LE(waited, 31 * kTicksPerSecond);
  ASSERT_EQ(call.Notes().size(), 1u);
  EXPECT_TRUE(NoteHas(call, "The lock file " + fs::canonical(dir.file(kLockFileName)).string() +
                                " was not granted within 30 seconds"))
      << call.Notes()[0];
  EXPECT_TRUE(dir.read(kScoreFileName) == score);
  // Waiting, the node asks again a few ticks apart: it sleeps between.
  EXPECT_LT(call.harness.fake.waiter.waits, 200);
}

TEST_F(LockWait, AtStartUpALockGrantedInTimeLetsTheCallIn) {
  { RecordsCall first(dir); ASSERT_TRUE(first.records.EnsureCurrentWeek()); }
  Hold();
  RecordsCall call(dir);
  const uint64_t release = call.harness.fake.clock.now() + 10 * kTicksPerSecond;
  ReleaseAt(call, release);
  EXPECT_TRUE(call.records.EnsureCurrentWeek());
  EXPECT_LE(call.harness.fake.clock.now(), release + 8);  // the next try or the one after
  EXPECT_TRUE(call.Notes().empty());
}

TEST_F(LockWait, AHangUpAtStartUpEndsTheWaitAtOnce) {
  { RecordsCall first(dir); ASSERT_TRUE(first.records.EnsureCurrentWeek()); }
  Hold();
  RecordsCall call(dir, {.remote = true});
  call.harness.kit.ArmDoorEnding();
  const uint64_t gone = call.harness.fake.clock.now() + 5 * kTicksPerSecond;
  call.harness.fake.fakeLine.dropCarrier(gone);
  EXPECT_THROW(call.records.EnsureCurrentWeek(), DoorEndingEvent);
  EXPECT_LE(call.harness.fake.clock.now(), gone + 2 * kTicksPerSecond);
}

TEST_F(LockWait, StoringGivesUpAfterSixtySecondsAndTellsTheCaller) {
  auto call = Call({.remote = true});
  const std::string score = dir.read(kScoreFileName);
  Hold();
  const uint64_t begun = call->harness.fake.clock.now();
  call->harness.fake.console.type("N", begun + 80 * kTicksPerSecond);
  EXPECT_EQ(call->EndTurn(250), Records::Stored::No);
  EXPECT_TRUE(dir.read(kScoreFileName) == score);
  EXPECT_FALSE(dir.exists("BULL.TXT"));  // nothing is written without the lock
  ASSERT_EQ(call->Notes().size(), 1u);
  EXPECT_TRUE(NoteHas(*call, "was not granted within 60 seconds")) << call->Notes()[0];
  EXPECT_TRUE(NoteHas(*call, "this call's result was not stored"));
  EXPECT_NE(call->harness.Sent().find(kScoreNotSaved), std::string::npos);
  EXPECT_EQ(call->Screen(18).substr(2, 23), "View The Top 12 Scores?");
}

// The caller hangs up while the node waits to store the finished turn: the
// turn is stored once the lock is granted, and the node is free at once
// after (the lost line ends the call at the next wait).
TEST_F(LockWait, AHangUpWhileStoringStillStoresTheTurn) {
  auto call = Call({.remote = true});
  Hold();
  const uint64_t begun = call->harness.fake.clock.now();
  call->harness.fake.fakeLine.dropCarrier(begun + 5 * kTicksPerSecond);
  const uint64_t release = begun + 20 * kTicksPerSecond;
  ReleaseAt(*call, release);
  EXPECT_THROW(call->EndTurn(250), ProgramExit);
  EXPECT_LE(call->harness.fake.clock.now(), release + 2 * kTicksPerSecond);
  EXPECT_EQ(test::StoredTable(dir).rows[3].Score, 250);
}

// The same, but the lock is never granted: the node is free soon after the
// bound, the bulletins of the lost line not waited for long again.
TEST_F(LockWait, AHangUpWhileStoringFreesTheNodeSoonAfterTheBound) {
  auto call = Call({.remote = true});
  const std::string score = dir.read(kScoreFileName);
  Hold();
  const uint64_t begun = call->harness.fake.clock.now();
  call->harness.fake.fakeLine.dropCarrier(begun + 5 * kTicksPerSecond);
  call->harness.kit.ArmDoorEnding();
  EXPECT_THROW(call->EndTurn(250), DoorEndingEvent);
  call->records.CloseWithoutUpdate();  // as the session's lost-carrier path runs it
  const uint64_t bound = begun + uint64_t((3 + 60) * Clock::kTicksPerSecond);  // the pause, then the wait
  EXPECT_LE(call->harness.fake.clock.now(), bound + 2 * kTicksPerSecond);
  EXPECT_TRUE(dir.read(kScoreFileName) == score);
}

TEST_F(LockWait, ALockThatCannotBeHadStoresNothing) {
  auto call = Call({.remote = true});
  const std::string score = dir.read(kScoreFileName);
  fs::remove(dir.file(kLockFileName));
  fs::create_symlink(dir.file("ELSEWHERE"), dir.file(kLockFileName));
  call->harness.fake.console.type("N");
  EXPECT_EQ(call->EndTurn(250), Records::Stored::No);
  EXPECT_TRUE(dir.read(kScoreFileName) == score);
  ASSERT_EQ(call->Notes().size(), 1u);
  EXPECT_TRUE(NoteHas(*call, "Cannot lock")) << call->Notes()[0];
  EXPECT_NE(call->harness.Sent().find(kScoreNotSaved), std::string::npos);
}

TEST_F(LockWait, TheBulletinsOfALostLineWaitOnlyBriefly) {
  auto call = Call();
  Hold();
  const uint64_t begun = call->harness.fake.clock.now();
  call->records.CloseWithoutUpdate();
  EXPECT_LE(call->harness.fake.clock.now() - begun, kTicksPerSecond);
  EXPECT_TRUE(NoteHas(*call, "the bulletins were not rewritten"));
}

}  // namespace
}  // namespace vorda
