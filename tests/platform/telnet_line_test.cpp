#include "platform/real_telnet_line.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace vorda
