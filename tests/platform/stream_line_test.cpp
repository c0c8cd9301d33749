#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>

#include <chrono>
#include <string>

#include "fake/fake_platform.h"
#include "platform/real_line.h"
#include "platform/real_signals.h"
#include "real_test_support.h"

namespace vorda {
namespace {

using test::Connection;
using test::fillUntilOutputWaits;
using test::readAvailable;
using test::settle;
using test::writeAll;

std::string readAllFrom(Line& line) {
  std::string got;
  for (int c; (c = line.readChar()) >= 0;) got.push_back(char(c));
  return got;
}

std::string receive(RealLine& line) {
  std::string got;
  do {
    settle(line);
    got += readAllFrom(line);
  } while (line.pollEvents() == 0);
  return got;
}

// The same behaviour over a socket and over a pseudo-terminal.
class StreamLineOver : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    signals::install(false);
    conn = GetParam() ? Connection::pseudoTerminal() : Connection::socketPair();
    ASSERT_GE(conn.door, 0);
    line = std::make_unique<StreamLine>(conn.door, conn.door, false, true);
  }
  Connection conn;
  std::unique_ptr<StreamLine> line;
};

INSTANTIATE_TEST_SUITE_P(Transports, StreamLineOver, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "pty" : "socket"; });

TEST_P(StreamLineOver, BytesBothWaysWithOneWritePerFlush) {
  std::string screen;
  for (int b = 0; b < 256; ++b) screen.push_back(char(b == '\r' || b == '\n' ? 'x' : b));
  line->send(screen);
  line->send("\r\n");
  EXPECT_EQ(line->writeCalls(), 0u) << "nothing leaves before flush()";
  line->flush();
  EXPECT_EQ(line->writeCalls(), 1u);
  EXPECT_EQ(readAvailable(conn.peer), screen + "\r\n") << "every byte unchanged, no output processing";

  writeAll(conn.peer, "ab\x80\xff");
  EXPECT_EQ(receive(*line), "ab\x80\xff");
  EXPECT_FALSE(line->carrierLost());
}

TEST_P(StreamLineOver, EveryKindOfEnterIsOneCarriageReturn) {
  writeAll(conn.peer, std::string_view("a\rb\r\nc\r\0d\ne\r\r\n", 14));
  EXPECT_EQ(receive(*line), "a\rb\rc\rd\re\r\r");

  // A CR LF torn between two reads is still one Enter.
  writeAll(conn.peer, "f\r");
  EXPECT_EQ(receive(*line), "f\r");
  writeAll(conn.peer, std::string("\n\0g", 3));
  EXPECT_EQ(receive(*line), std::string("\0g", 2)) << "only the LF right after the CR goes";
}

TEST_P(StreamLineOver, PeerGoneIsCarrierLostAndSendsAreDropped) {
  writeAll(conn.peer, "q");
  settle(*line);
  ASSERT_TRUE(line->charWaiting());
  conn.closePeer();
  pollfd hangup{conn.door, POLLIN, 0};
  ::poll(&hangup, 1, 1000);
  EXPECT_TRUE(line->carrierLost());
  EXPECT_EQ(line->pollFd(), -1) << "a dead line must not wake the waiter";
  EXPECT_EQ(line->readChar(), 'q') << "bytes received before the loss are kept";

  const auto calls = line->writeCalls();
  line->send(std::string(100000, 'x'));
  line->flush();
  EXPECT_EQ(line->writeCalls(), calls) << "after the loss nothing is written";
}

// Asking whether the carrier is gone is a question only: what waits for the
// caller stays queued until flush(), and a key that has come stays where it
// is until the door reads it; a hang-up is still found.
TEST_P(StreamLineOver, AskingForTheCarrierTakesNoByteAndWritesNone) {
  line->send("answer");
  writeAll(conn.peer, "k");
  pollfd ready{conn.door, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 1000), 1);
  EXPECT_FALSE(line->carrierLost());
  EXPECT_EQ(line->writeCalls(), 0u) << "the answer leaves at flush(), not at the question";
  EXPECT_EQ(line->outputWaiting(), 6u);
  EXPECT_EQ(::poll(&ready, 1, 0), 1) << "the key was not taken from the descriptor";
  line->flush();
  EXPECT_EQ(readAvailable(conn.peer), "answer");
  EXPECT_EQ(readAllFrom(*line), "k");

  conn.closePeer();
  ::poll(&ready, 1, 1000);
  EXPECT_TRUE(line->carrierLost());
}

// A door that looks again and again without waiting, just after a look
// found the line empty, still takes the caller's last bytes and then finds
// the caller gone.
TEST(StreamLine, LooksWithoutAWaitTakeTheLastBytesAndFindTheEnd) {
  signals::install(false);
  auto conn = Connection::socketPair();
  StreamLine line(conn.door, conn.door, false);
  EXPECT_FALSE(line.charWaiting());
  writeAll(conn.peer, "bye");
  ::shutdown(conn.peer, SHUT_WR);
  std::string got;
  for (int looks = 0; looks < 10 && !line.carrierLost(); ++looks) got += readAllFrom(line);
  got += readAllFrom(line);
  EXPECT_TRUE(line.carrierLost());
  EXPECT_EQ(got, "bye");
}

// Bytes handed on as they stand leave in their place among the queued
// ones, in one write; when the line takes only part, the rest is copied, so
// that their owner may change them at once, and still leaves in order.
TEST_P(StreamLineOver, HeldBytesLeaveInTheirPlaceAndAreCopiedWhenTheLineTakesPart) {
  std::string screen(3000, 's');
  line->send("<");
  line->sendHeld(screen);
  line->send(">");
  line->flush();
  EXPECT_EQ(line->writeCalls(), 1u);
  EXPECT_EQ(readAvailable(conn.peer), "<" + screen + ">");

  std::string sent = fillUntilOutputWaits(*line);
  std::string held(5000, 'h');
  line->sendHeld(held);
  line->send("end");
  line->flush();
  held.assign(held.size(), 'X');  // the owner makes its bytes anew
  sent += std::string(5000, 'h') + "end";
  std::string got;
  while (got.size() < sent.size()) {
    const std::string part = readAvailable(conn.peer, std::chrono::milliseconds(50));
    got += part;
    if (part.empty()) line->pump();
  }
  EXPECT_EQ(got, sent);
}

// A screen held in pieces among copied bytes: pieces that follow each other
// in one buffer are held as one, more pieces than the line keeps track of
// are copied in their turn, and every byte leaves in order in one write.
// Letting go of another buffer's bytes copies nothing; letting go of the
// held buffer's copies them, so that it may change at once.
TEST_P(StreamLineOver, HeldPiecesLeaveInOrderAmongQueuedBytesInOneWrite) {
  std::string screen;
  for (int i = 0; i < 40; ++i) screen += std::string(50, char('A' + i % 26));
  const std::string other(100, 'o');
  std::string expected;
  for (size_t i = 0, at = 0; i < 40; ++i) {
    // Pieces 0..39: every fourth after a copied byte, the rest joined to
    // the one before.
    if (i % 4 == 0) {
      line->send("|");
      expected += "|";
    }
    line->sendHeld(std::string_view(screen).substr(at, 50));
    expected += screen.substr(at, 50);
    at += 50;
  }
  line->releaseHeldIn(other);
  line->send("end");
  expected += "end";
  line->releaseHeldIn(std::string_view(screen).substr(100, 10));
  screen.assign(screen.size(), 'X');  // the owner makes its bytes anew
  line->flush();
  EXPECT_EQ(line->writeCalls(), 1u);
  EXPECT_EQ(readAvailable(conn.peer), expected);

  std::string again(3000, 'a');
  line->send("<");
  for (size_t at = 0; at < again.size(); at += 100) {
    line->sendHeld(std::string_view(again).substr(at, 100));
    line->send("-");
  }
  line->flush();
  std::string want = "<";
  for (size_t at = 0; at < again.size(); at += 100) want += again.substr(at, 100) + "-";
  EXPECT_EQ(readAvailable(conn.peer), want);

  // A caller who stops reading: what of the pieces does not leave at once
  // is copied, in its place, before their owner changes them.
  std::string sent = fillUntilOutputWaits(*line);
  std::string pieces(6000, 'p');
  for (size_t at = 0; at < pieces.size(); at += 2000) {
    line->sendHeld(std::string_view(pieces).substr(at, 2000));
    line->send("+");
    sent += std::string(2000, 'p') + "+";
  }
  line->flush();
  pieces.assign(pieces.size(), 'X');
  std::string got;
  while (got.size() < sent.size()) {
    const std::string part = readAvailable(conn.peer, std::chrono::milliseconds(50));
    got += part;
    if (part.empty()) line->pump();
  }
  EXPECT_EQ(got, sent);
}

TEST_P(StreamLineOver, PurgeDiscardsWhatArrived) {
  writeAll(conn.peer, "junk");
  settle(*line);
  line->purge();
  EXPECT_FALSE(line->charWaiting());
  writeAll(conn.peer, "k");
  EXPECT_EQ(receive(*line), "k");
}

TEST_P(StreamLineOver, FullInputBufferHoldsTheSenderBack) {
  ::fcntl(conn.peer, F_SETFL, ::fcntl(conn.peer, F_GETFL) | O_NONBLOCK);
  const std::string chunk(4096, 'z');
  size_t sent = 0;
  for (int stuck = 0; stuck < 3;) {
    ssize_t n = ::write(conn.peer, chunk.data(), chunk.size());
    if (n > 0) {
      sent += size_t(n);
      stuck = 0;
    } else {
      usleep(10000);
      ++stuck;
    }
    line->pump();
  }
  EXPECT_EQ(line->pollEvents(), 0) << "a full buffer stops watching for more input";
  ASSERT_GT(sent, StreamLine::kInputCapacity);
  std::string got = receive(*line);
  EXPECT_NE(line->pollEvents(), 0);
  EXPECT_EQ(got.size(), sent) << "nothing lost: the rest waited in the kernel";
}

// A caller who stops reading while pressing keys: the keys are still read
// (the queue is below its bound), and the line counts as lost once it has
// taken no byte for 60 seconds of the platform's clock; a byte taken starts
// the count again.
TEST_P(StreamLineOver, ALineThatTakesNoByteFor60SecondsIsLostWhileKeysArrive) {
  fake::FakeClock clock;
  line->useClock(clock);
  // Output waits in the line's queue and the kernel takes no more of it.  A
  // pseudo-terminal may take a little more a moment after it first refused
  // (the kernel moves what it holds in its own time), so more is queued
  // than it could take, and the line is let write until it takes nothing.
  auto stuckWithOutputWaiting = [&] {
    fillUntilOutputWaits(*line);
    line->send(std::string(16 * 1024, 'z'));
    line->flush();
    for (uint64_t writes = ~uint64_t(0); writes != line->writeCalls();) {
      writes = line->writeCalls();
      settle(*line, std::chrono::milliseconds(200));
    }
  };
  stuckWithOutputWaiting();
  ASSERT_LT(line->outputWaiting(), StreamLine::kOutputBound);
  const uint64_t stuck = clock.now();
  EXPECT_EQ(line->stallDeadline(), stuck + 1093);  // 60 s of 18.2065 ticks, rounded up

  auto keysAfter = [&](uint64_t ticks) {
    clock.set(stuck + ticks);
    writeAll(conn.peer, "k");
    settle(*line);
    return readAllFrom(*line);
  };
  EXPECT_EQ(keysAfter(500), "k");
  EXPECT_EQ(keysAfter(1092), "k");
  EXPECT_FALSE(line->carrierLost());

  // The caller reads: the line takes bytes again, and the count starts
  // afresh once output waits again.
  readAvailable(conn.peer, std::chrono::milliseconds(50));
  settle(*line);
  stuckWithOutputWaiting();
  EXPECT_EQ(line->stallDeadline(), stuck + 1092 + 1093);
  clock.set(stuck + 1092 + 1092);
  EXPECT_FALSE(line->carrierLost());
  clock.advance(1);
  EXPECT_TRUE(line->carrierLost());
  EXPECT_EQ(line->outputWaiting(), 0u) << "what waited for the caller is let go";
}

// A flush writes what the line takes and returns; the rest leaves, in
// order, when the line takes it again.
TEST_P(StreamLineOver, AFlushNeverBlocksAndTheRestLeavesLaterInOrder) {
  const std::string sent = fillUntilOutputWaits(*line);
  std::string got;
  while (got.size() < sent.size()) {
    const std::string part = readAvailable(conn.peer, std::chrono::milliseconds(50));
    got += part;
    if (part.empty()) line->pump();  // the waiter's turn when the line is writable
  }
  EXPECT_EQ(got, sent);
  EXPECT_EQ(line->outputWaiting(), 0u);
  EXPECT_EQ(line->pollEvents(), POLLIN) << "nothing left to write";
}

TEST(StreamLine, WriteErrorIsCarrierLost) {
  signals::install(false);
  auto conn = Connection::socketPair();
  StreamLine line(conn.door, conn.door, false);
  ::shutdown(conn.peer, SHUT_RD);
  line.send("hello");
  line.flush();
  EXPECT_TRUE(line.carrierLost());
}

TEST(StreamLine, LineThatTakesNothingCountsAsLostInsteadOfBlocking) {
  signals::install(false);
  auto conn = Connection::socketPair();
  StreamLine line(conn.door, conn.door, false);
  line.setStallLimit(std::chrono::milliseconds(100));
  line.send(std::string(4 << 20, 'x'));  // far more than the socket holds; the peer never reads
  line.flush();
  EXPECT_TRUE(line.carrierLost());
  EXPECT_EQ(line.outputWaiting(), 0u);
}

TEST(StreamLine, DtrDropHangsUpASocketAfterTheGatheredBytes) {
  signals::install(false);
  auto conn = Connection::socketPair();
  StreamLine line(conn.door, conn.door, false);
  line.send("bye");
  line.setDtr(false);
  EXPECT_TRUE(line.carrierLost());
  EXPECT_EQ(readAvailable(conn.peer), "bye");
  char c;
  EXPECT_EQ(::read(conn.peer, &c, 1), 0) << "the peer sees the connection end";
}

TEST(StreamLine, TerminationSignalIsCarrierLost) {
  signals::install(false);
  auto conn = Connection::socketPair();
  StreamLine line(conn.door, conn.door, false);
  signals::simulateTermination();
  EXPECT_TRUE(line.carrierLost());
  EXPECT_EQ(line.pollFd(), -1);
  line.send("x");
  line.flush();
  EXPECT_EQ(line.writeCalls(), 0u);
  signals::resetForTesting();
  EXPECT_FALSE(line.carrierLost());
}

TEST(StreamLine, TerminalModeIsRawWhileOpenAndRestoredAtClose) {
  signals::install(false);
  auto conn = Connection::pseudoTerminal();
  termios before{};
  ASSERT_EQ(::tcgetattr(conn.door, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);
  const int flagsBefore = ::fcntl(conn.door, F_GETFL);
  // Standard output a duplicate of standard input: one open file, two descriptors.
  const int out = ::dup(conn.door);
  {
    StreamLine line(conn.door, out, false, true);
    termios raw{};
    ::tcgetattr(conn.door, &raw);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(raw.c_oflag & OPOST);
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
    line.close();
  }
  termios after{};
  ::tcgetattr(conn.door, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(::fcntl(conn.door, F_GETFL), flagsBefore) << "O_NONBLOCK taken back";
  EXPECT_EQ(::fcntl(out, F_GETFL), flagsBefore);
  ::close(out);
}

}  // namespace
}  // namespace vorda
