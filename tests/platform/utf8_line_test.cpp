#include "platform/real_utf8_line.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/real_signals.h"
#include "real_test_support.h"

namespace vorda {
namespace {

using test::Connection;
using test::readAvailable;
using test::writeAll;

class Utf8LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signals::install(false);
    line = std::make_unique<Utf8Line>(std::make_unique<StreamLine>(conn.door, conn.door, false));
  }
  std::string received() {
    usleep(20000);
    line->pump();
    std::string got;
    while (line->charWaiting()) got.push_back(char(line->readChar()));
    return got;
  }
  Connection conn = Connection::socketPair();
  std::unique_ptr<Utf8Line> line;
};

TEST_F(Utf8LineTest, OutputBecomesUtf8AndControlsPassUnchanged) {
  line->send("\xda\xc4\xbf \x82\x9b\x1b[0m\r\n\x01\x07");
  line->flush();
  EXPECT_EQ(readAvailable(conn.peer), "┌─┐ é¢\x1b[0m\r\n\x01\x07");
}

TEST_F(Utf8LineTest, InputBecomesCp437EvenWhenTorn) {
  writeAll(conn.peer, "a\xc3");  // é torn after its first byte
  EXPECT_EQ(received(), "a");
  writeAll(conn.peer, "\xa9─\r\n");
  EXPECT_EQ(received(), "\x82\xc4\r");
}

TEST_F(Utf8LineTest, CharactersCp437LacksAreDropped) {
  writeAll(conn.peer, "x€y😀z\xff");
  EXPECT_EQ(received(), "xyz");
}

TEST_F(Utf8LineTest, PicturesOfControlCharactersAreNotKeys) {
  // CP437 shows its control bytes as these; typed, they must not act as
  // Enter, line feed, Escape, Backspace or Delete.
  writeAll(conn.peer, "a♪b◙c←d◘e⌂f☺g");
  EXPECT_EQ(received(), "abcdefg");
}

}  // namespace
}  // namespace vorda
