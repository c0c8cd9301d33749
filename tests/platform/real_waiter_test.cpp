#include "platform/real_waiter.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/real_signals.h"
#include "real_test_support.h"

namespace vorda {
namespace {

using test::Connection;
using test::writeAll;

// A caller on a socket, no sysop's terminal, the real clock.
class RealWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signals::install(false);
    signals::resetForTesting();
  }
  void TearDown() override { signals::resetForTesting(); }

  Connection conn = Connection::socketPair();
  RealClock clock;
  HeadlessConsole console{false, "/dev/null"};
  StreamLine line{conn.door, conn.door, false};
  RealWaiter waiter{clock, console, line, &line};
};

TEST_F(RealWaiterTest, ReturnsWhenAByteArrives) {
  std::thread caller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    writeAll(conn.peer, "k");
  });
  const uint64_t deadline = clock.now() + 10 * 18;
  waiter.waitUntil(deadline);
  caller.join();
  EXPECT_LT(clock.now(), deadline);
  EXPECT_TRUE(line.charWaiting());
  EXPECT_EQ(waiter.wakeups(), 1u);
}

TEST_F(RealWaiterTest, ReturnsAtTheDeadlineAndNotBefore) {
  for (uint64_t ticks : {1, 3}) {
    const uint64_t deadline = clock.now() + ticks;
    const uint64_t before = waiter.wakeups();
    waiter.waitUntil(deadline);
    EXPECT_GE(clock.now(), deadline);
    EXPECT_EQ(waiter.wakeups() - before, 1u) << "one sleep, not a loop of short ones";
  }
}

// Once a look at the line has found it empty, the door's next looks in the
// same pass need not read it again; a byte or a hang-up that comes
// meanwhile still ends the next wait at once.
TEST_F(RealWaiterTest, WhatComesJustAfterTheLineWasFoundEmptyEndsTheNextWait) {
  for (const bool hangUp : {false, true}) {
    Connection c = Connection::socketPair();
    StreamLine l{c.door, c.door, false};
    RealWaiter w{clock, console, l, &l};
    EXPECT_FALSE(l.charWaiting());
    if (hangUp)
      c.closePeer();
    else
      writeAll(c.peer, "k");
    const uint64_t deadline = clock.now() + 10 * 18;
    w.waitUntil(deadline);
    EXPECT_LT(clock.now(), deadline) << hangUp;
    EXPECT_EQ(w.wakeups(), 1u) << hangUp;
    EXPECT_EQ(l.carrierLost(), hangUp);
    EXPECT_EQ(l.readChar(), hangUp ? -1 : 'k');
  }
}

// A key's pass as the door makes it: the wait takes the key, the door looks
// at the carrier, reads the key, draws and looks again, all without reading
// the line once it has been found empty (on a socket, a read that took less
// than it asked for).  A second key or a hang-up that comes in that moment
// is neither lost nor left waiting: the next wait ends at once with it.
TEST_F(RealWaiterTest, WhatComesWhileAKeyIsAnsweredEndsTheNextWait) {
  for (const bool pty : {false, true}) {
    for (const bool hangUp : {false, true}) {
      SCOPED_TRACE(std::string(pty ? "pseudo-terminal" : "socket") + (hangUp ? ", hang-up" : ", key"));
      Connection c = pty ? Connection::pseudoTerminal() : Connection::socketPair();
      StreamLine l{c.door, c.door, false, true};
      RealWaiter w{clock, console, l, &l};
      std::thread caller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        writeAll(c.peer, "a");
      });
      const uint64_t deadline = clock.now() + 10 * 18;
      w.waitUntil(deadline);
      caller.join();
      EXPECT_FALSE(l.carrierLost());
      EXPECT_EQ(l.readChar(), 'a');
      if (hangUp)
        c.closePeer();
      else
        writeAll(c.peer, "k");
      l.carrierLost();
      l.charWaiting();
      w.waitUntil(deadline);
      EXPECT_LT(clock.now(), deadline);
      EXPECT_LE(w.wakeups(), 2u);
      EXPECT_EQ(l.carrierLost(), hangUp);
      EXPECT_EQ(l.readChar(), hangUp ? -1 : 'k');
    }
  }
}

// A hang-up that the wait's own first look at the line finds (the caller
// went while the door was busy) ends that wait at once, once.
TEST_F(RealWaiterTest, AHangUpFoundAsTheWaitBeginsEndsIt) {
  conn.closePeer();
  const uint64_t deadline = clock.now() + 10 * 18;
  waiter.waitUntil(deadline);
  EXPECT_LT(clock.now(), deadline);
  EXPECT_TRUE(line.carrierLost());
  waiter.waitUntil(clock.now() + 2);
  EXPECT_EQ(waiter.wakeups(), 1u) << "the next wait sleeps";
}

// A wait that does not watch the carrier (a pause) must sleep, not spin,
// after the caller has gone.
TEST_F(RealWaiterTest, DoesNotSpinAfterThePeerClosed) {
  conn.closePeer();
  const uint64_t deadline = clock.now() + 5;
  while (clock.now() < deadline) waiter.waitUntil(deadline);
  EXPECT_TRUE(line.carrierLost());
  EXPECT_LE(waiter.waits(), 3u);
  EXPECT_LE(waiter.wakeups(), 3u);
}

// Input the door does not read (a pause reads no key) wakes it once, not
// again and again; once the door has read, what is left wakes it again.
TEST_F(RealWaiterTest, WaitingInputWakesOnce) {
  writeAll(conn.peer, "ab");
  const uint64_t far = clock.now() + 10 * 18;
  waiter.waitUntil(far);
  EXPECT_TRUE(line.charWaiting());

  const uint64_t soon = clock.now() + 3;
  while (clock.now() < soon) waiter.waitUntil(soon);
  EXPECT_LE(waiter.waits(), 3u) << "the same input did not wake the door again";

  EXPECT_EQ(line.readChar(), 'a');
  const uint64_t calls = waiter.wakeups();
  waiter.waitUntil(far);
  EXPECT_EQ(waiter.wakeups(), calls) << "the 'b' left over is reported at once";
  EXPECT_LT(clock.now(), far);
}

TEST_F(RealWaiterTest, TerminationSignalEndsTheWaitAndTheCarrier) {
  std::thread bbs([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    signals::simulateTermination();
  });
  const uint64_t far = clock.now() + 10 * 18;
  waiter.waitUntil(far);
  bbs.join();
  EXPECT_LT(clock.now(), far);
  EXPECT_TRUE(waiter.terminationRequested());
  EXPECT_TRUE(line.carrierLost());

  // A wait that is itself part of the way out sleeps its time, once.
  const uint64_t soon = clock.now() + 2;
  while (clock.now() < soon) waiter.waitUntil(soon);
  EXPECT_LE(waiter.waits(), 4u);
}

// Output the caller does not take ends a wait at the stall limit, however
// far its own deadline is.
TEST_F(RealWaiterTest, ReturnsWhenWaitingOutputStalls) {
  line.useClock(clock);
  line.setStallLimit(std::chrono::milliseconds(200));
  test::fillUntilOutputWaits(line);
  const uint64_t far = clock.now() + 10 * 18;
  waiter.waitUntil(far);
  EXPECT_LT(clock.now(), far);
  EXPECT_TRUE(line.carrierLost());
}

TEST_F(RealWaiterTest, NoLineAndNoConsoleStillKeepsTime) {
  NoLine none;
  RealWaiter alone(clock, console, none, nullptr);
  const uint64_t deadline = clock.now() + 2;
  alone.waitUntil(deadline);
  EXPECT_GE(clock.now(), deadline);
  EXPECT_EQ(alone.wakeups(), 1u);
}

}  // namespace
}  // namespace vorda
