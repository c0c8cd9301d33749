#include "platform/real_telnet_line.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>

#include <string>

#include "fake/fake_platform.h"
#include "platform/real_signals.h"
#include "real_test_support.h"

namespace vorda {
namespace {

using test::Connection;
using test::readAvailable;
using test::writeAll;

constexpr char IAC = '\xff', WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe', SB = '\xfa', SE = '\xf0',
               AYT = '\xf6';
constexpr char BINARY = 0, ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31;

std::string cmd(char verb, char option) { return {IAC, verb, option}; }

class TelnetLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signals::install(false);
    line = std::make_unique<TelnetLine>(conn.door, false);
    offer = readAvailable(conn.peer);
  }

  std::string received() {
    usleep(20000);
    std::string got;
    while (line->charWaiting()) got.push_back(char(line->readChar()));
    return got;
  }

  Connection conn = Connection::socketPair();
  std::unique_ptr<TelnetLine> line;
  std::string offer;  // what the door said first
};

TEST_F(TelnetLineTest, OffersEchoAndCharacterModeAndBinary) {
  EXPECT_EQ(offer, cmd(WILL, ECHO_) + cmd(WILL, SGA) + cmd(DO, SGA) + cmd(WILL, BINARY) + cmd(DO, BINARY));
}

TEST_F(TelnetLineTest, OutputDoublesEveryIac) {
  line->send("a\xff" "b\xff\xff");
  line->flush();
  EXPECT_EQ(readAvailable(conn.peer), "a\xff\xff" "b\xff\xff\xff\xff");
  EXPECT_EQ(line->writeCalls(), 2u) << "the offer, then one write for the door's bytes";
}

TEST_F(TelnetLineTest, ProtocolFromThePeerIsAnsweredAndNeverAKey) {
  std::string in = "x" + cmd(DO, TTYPE) + "y" + std::string{IAC, SB, TTYPE, 1, IAC, SE} + "z" +
                   std::string{IAC, IAC} + cmd(WILL, NAWS) + std::string{IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE} +
                   cmd(DO, ECHO_) + cmd(DO, BINARY) + cmd(WILL, BINARY) + std::string("\r\0w", 3);
  writeAll(conn.peer, in);
  EXPECT_EQ(received(), "xyz\xff\rw") << "only the caller's data, IAC IAC as one 0xFF, CR NUL as Enter";

  std::string answers = readAvailable(conn.peer);
  EXPECT_NE(answers.find(cmd(WONT, TTYPE)), std::string::npos) << "an option we lack is refused";
  EXPECT_NE(answers.find(cmd(DONT, NAWS)), std::string::npos);
  EXPECT_EQ(answers.find(cmd(WONT, BINARY)), std::string::npos) << "binary is agreed both ways";
  EXPECT_EQ(answers.find(cmd(DONT, BINARY)), std::string::npos);
  EXPECT_EQ(answers.find(cmd(WONT, ECHO_)), std::string::npos);
}

TEST_F(TelnetLineTest, CommandTornBetweenReadsIsStillACommand) {
  writeAll(conn.peer, std::string{'a', IAC});
  EXPECT_EQ(received(), "a");
  writeAll(conn.peer, std::string{DO, TTYPE, 'b'});
  EXPECT_EQ(received(), "b");
  EXPECT_EQ(readAvailable(conn.peer), cmd(WONT, TTYPE));
}

TEST_F(TelnetLineTest, AreYouThereGetsAnAnswerAtOnce) {
  writeAll(conn.peer, std::string{IAC, AYT});
  EXPECT_EQ(received(), "");
  EXPECT_EQ(readAvailable(conn.peer), "\r\n[Yes]\r\n");
}

TEST_F(TelnetLineTest, SubnegotiationsOfEveryOptionAreDroppedWithoutSideEffects) {
  // After a COMPRESS2 marker the caller's bytes are still read as they come,
  // not inflated (or lost when they fail to be); a NEW-ENVIRON
  // subnegotiation that a command ends lets no IAC or command byte through.
  constexpr char COMPRESS2 = 86, NEW_ENVIRON = 39, NOP = '\xf1';
  writeAll(conn.peer, std::string{'a', IAC, SB});
  EXPECT_EQ(received(), "a");
  writeAll(conn.peer, std::string{COMPRESS2, IAC, SE} + "bc");
  EXPECT_EQ(received(), "bc");
  writeAll(conn.peer, std::string{IAC, SB, NEW_ENVIRON, 0, IAC, NOP, IAC, NOP} + "d" +
                          std::string{IAC, SB, NEW_ENVIRON, 0, IAC, NOP} + "ef");
  EXPECT_EQ(received(), "def");
  // The marker begun inside another subnegotiation, and a doubled IAC
  // before bytes that only look like one.
  writeAll(conn.peer, std::string{IAC, SB, TTYPE, 'x', IAC, SB, COMPRESS2, IAC, SE} + "g" +
                          std::string{IAC, IAC, SB, COMPRESS2} + "h");
  EXPECT_EQ(received(), "g\xff\xfa" "Vh");
}

// A subnegotiation longer than any buffer (a terminal type of 70,000
// bytes, "4" among them, an escaped IAC inside) gives no key however it is
// torn between reads, and the keys after it are keys again.
TEST_F(TelnetLineTest, SubnegotiationOfAnyLengthIsNeverAKey) {
  std::string body(70000, 'x');
  for (size_t i = 7; i < body.size(); i += 997) body[i] = '4';
  body.replace(40000, 2, std::string{IAC, IAC});
  const std::string in = "a" + std::string{IAC, SB, TTYPE, 0} + body + std::string{IAC, SE} + "k";
  std::string got;
  for (size_t at = 0, piece = 1; at < in.size(); at += piece, piece = piece * 3 % 8191 + 1) {
    writeAll(conn.peer, std::string_view(in).substr(at, piece));
    got += received();
  }
  for (int i = 0; i < 50 && got.find('k') == std::string::npos; ++i) got += received();
  EXPECT_EQ(got, "ak");
}

}  // namespace
}  // namespace vorda

namespace vorda {
namespace {

// A caller who asks "are you there?" without end and never reads: the
// answers count against the output's bound, past it the door reads no more
// from the caller (whose sends then stop), and the line is lost at the
// stall limit.
TEST_F(TelnetLineTest, AnswersNobodyReadsAreBoundedAndEndInAStall) {
  fake::FakeClock clock;
  line->useClock(clock);
  ::fcntl(conn.peer, F_SETFL, ::fcntl(conn.peer, F_GETFL) | O_NONBLOCK);
  std::string asks;
  for (int i = 0; i < 2048; ++i) asks += {IAC, AYT};
  size_t sent = 0;
  for (int stuck = 0; stuck < 20;) {
    const ssize_t n = ::write(conn.peer, asks.data(), asks.size());
    if (n > 0) {
      sent += size_t(n);
      stuck = 0;
    } else {
      usleep(2000);
      ++stuck;
    }
    line->pump();
    ASSERT_LE(line->outputWaiting(), StreamLine::kOutputBound + 4096 / 2 * 9);
    ASSERT_LT(sent, size_t(64) << 20) << "the door kept reading";
  }
  EXPECT_GE(line->outputWaiting(), StreamLine::kOutputBound);
  EXPECT_EQ(line->pollEvents() & POLLIN, 0) << "the caller is no longer read";
  EXPECT_FALSE(line->carrierLost());
  clock.advance(1093);
  EXPECT_TRUE(line->carrierLost());
}

}  // namespace
}  // namespace vorda
