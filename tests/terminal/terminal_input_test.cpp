// Keys and waits on the fake platform: hot-key prompts, inactivity, pauses,
// midnight, termination signals, and waits that sleep instead of spinning.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/kit_harness.h"
#include "fake/kit_waits.h"
#include "platform/scan_codes.h"

namespace vorda {
namespace {

using fake::KitHarness;
using fake::KitOptions;

const std::string kWarning = "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.\r\n";
const std::string kHangingUp = "\r\n**** User inactivity timeout, Hanging Up...\r\n";

size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// ---- Hot-key prompts ------------------------------------------------------

TEST(WaitValidKey, ReturnsTheFirstKeyOfTheSetInUpperCase) {
  struct Case {
    const char* what;
    void (*script)(fake::FakePlatform&, uint64_t at);
    const char* valid;
    const char* expected;
  };
  const Case cases[] = {
      {"caller's lower case", [](fake::FakePlatform& f, uint64_t at) { f.fakeLine.receive("s", at); }, "SNDQ", "S"},
      {"keys outside the set are ignored",
       [](fake::FakePlatform& f, uint64_t at) { f.fakeLine.receive("xz9D", at); }, "SNDQ", "D"},
      {"a local arrow key matches no set",
       [](fake::FakePlatform& f, uint64_t at) {
         f.console.extended(scan::kUp, at);
         f.console.type("n", at + 5);
       },
       "SNDQ", "N"},
      {"an Alt chord is the sysop's, not a key",
       [](fake::FakePlatform& f, uint64_t at) {
         f.console.alt(scan::kAltA, at);
         f.console.type("1", at);
       },
       "1234", "1"},
      {"a local key is taken before a waiting caller's key",
       [](fake::FakePlatform& f, uint64_t at) {
         f.fakeLine.receive("q", at);
         f.console.type("g", at);
       },
       "GSQ", "G"},
  };
  for (const Case& c : cases) {
    KitHarness h({.remote = true});
    c.script(h.fake, h.fake.clock.now() + 50);
    EXPECT_EQ(h.kit.WaitValidKey(c.valid), c.expected) << c.what;
  }
}

TEST(WaitKey, ReturnsKeysUnchangedLocalFirst) {
  KitHarness h({.remote = true});
  h.fake.fakeLine.receive("a", h.fake.clock.now() + 10);
  h.fake.console.type("b", h.fake.clock.now() + 10);
  EXPECT_EQ(h.kit.WaitKey(), "b");
  EXPECT_EQ(h.kit.WaitKey(), "a");
  h.fake.console.extended(scan::kDown);
  EXPECT_EQ(h.kit.WaitKey(), std::string("\0P", 2));
}

TEST(FlushInput, DiscardsWaitingKeysOfBothSides) {
  KitHarness h({.remote = true});
  h.fake.fakeLine.receive("abc");
  h.fake.console.type("de");
  h.kit.FlushInput();
  EXPECT_EQ(h.kit.PollKey(), "");
  EXPECT_EQ(h.kit.KeyReady(), 0);
}

// ---- The caller's cursor and function keys ----------------------------------

// At "Grid Column (A-E)" the Down arrow (ESC [ B) is not column B, nor the
// Left arrow (ESC [ D) a D, also torn into pieces a tick apart.
TEST(WaitValidKey, CursorKeysFromTheCallerAreNoLetters) {
  KitHarness h({.remote = true});
  const uint64_t t = h.fake.clock.now();
  h.fake.fakeLine.receive("\x1b[B\x1bOD", t + 10);
  h.fake.fakeLine.receive("\x1b", t + 20);
  h.fake.fakeLine.receive("[", t + 21);
  h.fake.fakeLine.receive("D", t + 22);
  h.fake.fakeLine.receive("c", t + 30);
  EXPECT_EQ(h.kit.WaitValidKey("QABCDE"), "C");
  EXPECT_EQ(h.fake.clock.now(), t + 30);
}

TEST(WaitKey, AnOrdinaryKeyComesAtOnceALoneEscAMomentLater) {
  KitHarness h({.remote = true});
  uint64_t t = h.fake.clock.now() + 10;
  h.fake.fakeLine.receive("k", t);
  EXPECT_EQ(h.kit.WaitKey(), "k");
  EXPECT_EQ(h.fake.clock.now(), t);

  t = h.fake.clock.now() + 10;
  h.fake.fakeLine.receive("\x1b", t);
  EXPECT_EQ(h.kit.WaitKey(), "\x1b");
  EXPECT_EQ(h.fake.clock.now(), t + CallerKeyFilter::kEscapeTicks);

  // ESC and a key at once: both, without waiting.
  t = h.fake.clock.now() + 10;
  h.fake.fakeLine.receive("\x1bq", t);
  EXPECT_EQ(h.kit.WaitKey(), "\x1b");
  EXPECT_EQ(h.kit.WaitKey(), "q");
  EXPECT_EQ(h.fake.clock.now(), t);
}

// A pause reads no key: a sequence arriving meanwhile is still dropped, and
// a key after it is kept.
TEST(Pause, ACursorKeyDuringAPauseIsDroppedAndTheKeyAfterItKept) {
  KitHarness h({.remote = true});
  const uint64_t t = h.fake.clock.now();
  h.fake.fakeLine.receive("\x1b[", t + 5);
  h.fake.fakeLine.receive("A", t + 6);
  h.fake.fakeLine.receive("n", t + 7);
  h.kit.Pause(1);
  EXPECT_EQ(h.kit.PollKey(), "n");
  EXPECT_EQ(h.kit.PollKey(), "");
}

// ---- Inactivity -----------------------------------------------------------

// Counted seconds are 18 ticks of the BIOS count, from the second in which
// the wait began.
uint64_t countedMoment(uint64_t waitStart, int seconds) { return (waitStart / 18 + seconds) * 18; }

TEST(WaitKey, WarnsAfter571CountedSecondsAndAKeyStillCounts) {
  struct Case {
    int keyAfter;  // counted seconds, and ticks on top
    int extraTicks;
    bool warned;
  };
  const Case cases[] = {{571, -1, false}, {571, 0, true}, {571, 5, true}, {601, -1, true}};
  for (const Case& c : cases) {
    KitHarness h({.remote = true});
    const uint64_t start = h.fake.clock.now();
    h.fake.console.type("k", countedMoment(start, c.keyAfter) + c.extraTicks);
    EXPECT_EQ(h.kit.WaitKey(), "k") << c.keyAfter << "/" << c.extraTicks;
    EXPECT_EQ(count(h.Sent(), kWarning), c.warned ? 1u : 0u) << c.keyAfter << "/" << c.extraTicks;
    EXPECT_EQ(count(h.Sent(), "\a" + kWarning), c.warned ? 1u : 0u);
    EXPECT_EQ(count(h.Sent(), kHangingUp), 0u);
    // A warning due before the key has already left for the caller.
    if (c.warned && c.extraTicks != 0) { EXPECT_EQ(count(h.fake.fakeLine.written, kWarning), 1u); }
  }
}

TEST(WaitKey, HangsUpAfter601CountedSeconds) {
  for (bool remote : {false, true}) {
    KitHarness h({.remote = remote});
    h.kit.ArmDoorEnding();
    const uint64_t start = h.fake.clock.now();
    EXPECT_THROW(h.kit.WaitKey(), DoorEndingEvent);
    // The hang-up notice, 54 ticks, then the hang-up (DTR low for 55 ticks on a line).
    EXPECT_EQ(h.fake.clock.now(), countedMoment(start, 601) + 54 + (remote ? 55 : 0)) << remote;
    if (remote) {
      EXPECT_EQ(count(h.Sent(), kWarning), 1u);
      EXPECT_EQ(count(h.Sent(), kHangingUp), 1u);
      EXPECT_EQ(h.fake.fakeLine.dtr, (std::vector<bool>{false, true}));
    }
  }
}

TEST(WaitKey, EachWaitStartsANewCount) {
  KitHarness h({.remote = true});
  uint64_t start = h.fake.clock.now();
  h.fake.console.type("a", countedMoment(start, 571));
  EXPECT_EQ(h.kit.WaitKey(), "a");
  start = h.fake.clock.now();
  h.fake.console.type("b", countedMoment(start, 571) - 1);
  EXPECT_EQ(h.kit.WaitKey(), "b");
  EXPECT_EQ(count(h.Sent(), kWarning), 1u);
}

TEST(WaitKey, CountsIdleTimeAcrossMidnight) {
  // The wait begins 20 seconds before the BIOS count wraps.
  const uint64_t beforeMidnight = Clock::kTicksPerDay - 364;
  {
    KitHarness h({.remote = true}, false);
    h.fake.clock.set(beforeMidnight);
    h.Start();
    const uint64_t start = h.fake.clock.now();
    h.fake.console.type("k", countedMoment(start, 571));
    EXPECT_EQ(h.kit.WaitKey(), "k");
    EXPECT_EQ(count(h.Sent(), kWarning), 1u);
  }
  {
    KitHarness h({.remote = true}, false);
    h.fake.clock.set(beforeMidnight);
    h.Start();
    h.kit.ArmDoorEnding();
    const uint64_t start = h.fake.clock.now();
    EXPECT_THROW(h.kit.WaitKey(), DoorEndingEvent);
    EXPECT_EQ(h.fake.clock.now(), countedMoment(start, 601) + 54 + 55);
  }
}

TEST(WaitKey, SleepsInsteadOfSpinning) {
  KitHarness h({.remote = true});
  const uint64_t start = h.fake.clock.now();
  h.fake.console.type("k", start + uint64_t(9.5 * 1092));
  h.fake.waiter.waits = 0;
  EXPECT_EQ(h.kit.WaitKey(), "k");
  // About one wake-up per minute on the status bar, the warning, the key.
  EXPECT_LT(h.fake.waiter.waits, 30);
  EXPECT_EQ(h.Row(25).substr(71), " 11 min.");
}

// ---- Pauses ---------------------------------------------------------------

TEST(Pause, WaitsItsSecondsAndEndsEarlyOnlyForALocalKey) {
  KitHarness h({.remote = true});
  uint64_t start = h.fake.clock.now();
  h.kit.Pause(2);
  EXPECT_EQ(h.fake.clock.now(), start + 36);

  // A caller's byte does not end the pause and is not lost.
  start = h.fake.clock.now();
  h.fake.fakeLine.receive("c", start + 5);
  h.kit.Pause(3);
  EXPECT_EQ(h.fake.clock.now(), start + 55);
  EXPECT_EQ(h.kit.PollKey(), "c");

  // A local key ends it and stays queued.
  start = h.fake.clock.now();
  h.fake.console.type("l", start + 10);
  h.kit.Pause(3);
  EXPECT_EQ(h.fake.clock.now(), start + 10);
  EXPECT_EQ(h.kit.PollKey(), "l");
}

TEST(WaitTicks, WaitsTheTicksWhateverIsTypedMeanwhile) {
  KitHarness h({.remote = true});
  h.fake.console.type("a");
  h.fake.fakeLine.receive("b");
  const uint64_t start = h.fake.clock.now();
  h.kit.WaitTicks(-20);
  EXPECT_EQ(h.fake.clock.now(), start + 20);
  EXPECT_EQ(h.kit.PollKey(), "a");
  EXPECT_EQ(h.kit.PollKey(), "b");
}

// ---- Termination signals --------------------------------------------------

TEST(Waits, ATerminationSignalTakesTheLostCarrierPathAtOnce) {
  for (const fake::KitWait& c : fake::kEveryWait) {
    KitHarness h({.remote = true});
    h.kit.ArmDoorEnding();
    const uint64_t signal = h.fake.clock.now() + 40;
    h.fake.waiter.terminateAt = signal;
    h.fake.fakeLine.receive("x", signal + 1);  // keys afterwards change nothing
    EXPECT_THROW(c.wait(h.kit), DoorEndingEvent) << c.what;
    EXPECT_LE(h.fake.clock.now(), signal + 36) << c.what;  // gone within two seconds
    EXPECT_EQ(h.Row(25), std::string(28, ' ') + "  Returning to BBS...") << c.what;

    // The session's ending runs, its pause cut short; its exit ends the program.
    const uint64_t handler = h.fake.clock.now();
    h.kit.ClearScreen();
    h.kit.Pause(5);
    EXPECT_EQ(h.fake.clock.now(), handler) << c.what;
    EXPECT_THROW(h.kit.LeaveDoor(), ProgramExit) << c.what;
  }
}

}  // namespace
}  // namespace vorda
