// The screen parser alone: bytes in, screen commands out.

#include "terminal/screen_parser.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace vorda {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

const std::string E = "\x1b";

struct Recorder : ScreenSink {
  std::vector<ScreenCommand> commands;
  void execute(const ScreenCommand& c) override { commands.push_back(c); }
  int count(ScreenOp op) const {
    int n = 0;
    for (const auto& c : commands) n += c.op == op;
    return n;
  }
};

Recorder parse(const std::string& input, bool avatar = true) {
  ScreenParser parser;
  parser.setAvatar(avatar);
  Recorder r;
  for (unsigned char c : input) parser.feed(c, r);
  return r;
}

TEST(ScreenParser, KeepsAtMostTenParameters) {
  std::string input = E + "[";
  for (int i = 1; i <= 50; ++i) input += std::to_string(i) + ";";
  input += "m";
  Recorder r = parse(input);
  ASSERT_EQ(r.commands.size(), 1u);
  EXPECT_EQ(r.commands[0].op, ScreenOp::SetGraphics);
  ASSERT_EQ(r.commands[0].argc, ScreenParser::kMaxParams);
  EXPECT_EQ(r.commands[0].arg(9), 10);
}

// A pattern of a pattern of ... each 255 times would be 255^n glyphs.
std::string nestedPattern(int levels, int count, const std::string& core = "A") {
  std::string p = core;
  for (int i = 0; i < levels; ++i) p = bytes({22, 25, int(p.size())}) + p + bytes({count});
  return p;
}

TEST(ScreenParser, NestedRepeatPatternsAreBounded) {
  for (int levels : {2, 3, 6, 20}) {
    Recorder r = parse(nestedPattern(levels, 255) + "Z");
    int prints = r.count(ScreenOp::Print);
    EXPECT_LE(prints, ScreenParser::kMaxPatternOutput + 1) << levels;
    EXPECT_EQ(r.commands.back().arg(0), 'Z') << "parsing goes on after the pattern";
    if (levels <= ScreenParser::kMaxPatternDepth) {
      EXPECT_GT(prints, 500) << levels;
    }
  }
  // Each outermost command gets its own allowance.
  Recorder twice = parse(nestedPattern(2, 255) + nestedPattern(2, 255));
  EXPECT_GT(twice.count(ScreenOp::Print), ScreenParser::kMaxPatternOutput);
}

TEST(ScreenParser, PatternsNestUpToTheDepthLimit) {
  EXPECT_EQ(parse(nestedPattern(ScreenParser::kMaxPatternDepth, 1)).count(ScreenOp::Print), 1);
  EXPECT_EQ(parse(nestedPattern(ScreenParser::kMaxPatternDepth + 1, 1)).count(ScreenOp::Print), 0);
}

TEST(ScreenParser, PatternMayLeaveASequenceOpen) {
  // The pattern "ESC [ 1" twice reads as ESC [ 1 ESC [ 1; the text then ends it.
  Recorder r = parse(bytes({22, 25, 3, 27, '[', '1', 2}) + "0Cx");
  ASSERT_EQ(r.commands.size(), 2u);
  EXPECT_EQ(r.commands[0].op, ScreenOp::CursorRight);
  EXPECT_EQ(r.commands[0].arg(0), 10);
}

// The inner pattern "ab ESC [" 255 times, itself 255 times: the allowance
// runs out right after an "ESC [", and what follows is text again.
TEST(ScreenParser, CutExpansionDropsItsHalfSequence) {
  const std::string inner = bytes({22, 25, 4, 'a', 'b', 27, '[', 255});
  Recorder r = parse(bytes({22, 25, int(inner.size())}) + inner + bytes({255}) + "1C");
  ASSERT_GE(r.commands.size(), 2u);
  EXPECT_EQ(r.commands[r.commands.size() - 2].op, ScreenOp::Print);
  EXPECT_EQ(r.commands[r.commands.size() - 2].arg(0), '1');
  EXPECT_EQ(r.commands.back().arg(0), 'C');
  EXPECT_EQ(r.count(ScreenOp::CursorRight), 0);
}

}  // namespace
}  // namespace vorda
