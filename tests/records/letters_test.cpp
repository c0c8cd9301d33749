#include "records/letters.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace vorda {
namespace {

// Values that select k out of n for floor(r x n) + 1.
double Pick(int k, int n) { return (k - 1 + 0.5) / n; }

// Draws from a script, then from a seeded generator.
struct ScriptedDraw {
  std::deque<double> script;
  UniformDraw rest = SeededDraw(45725.5);
  int used = 0;
  double operator()() {
    ++used;
    if (script.empty()) return rest();
    const double r = script.front();
    script.pop_front();
    return r;
  }
};

// True when the block's letters (wildcards aside) can be given one pool
// position each, no position twice: a matching found by augmenting paths.
bool OneLetterPerPosition(std::string_view block) {
  const auto& pool = LetterPool();
  std::vector<int> owner(27, -1);  // position -> character index
  std::function<bool(int, std::vector<bool>&)> place = [&](int ch, std::vector<bool>& seen) {
    for (int p = 0; p < 27; ++p) {
      if (seen[p] || pool[p].find(block[ch]) == std::string_view::npos) continue;
      seen[p] = true;
      if (owner[p] < 0 || place(owner[p], seen)) {
        owner[p] = ch;
        return true;
      }
    }
    return false;
  };
  for (int ch = 0; ch < int(block.size()); ++ch) {
    if (block[ch] == '*') continue;
    std::vector<bool> seen(27, false);
    if (!place(ch, seen)) return false;
  }
  return true;
}

TEST(Letters, DrawsFollowTheScript) {
  // Day 1: every block takes positions 1..27 in order, candidate (p mod 6)+1;
  // block 1 first redraws position 1 twice.  Then 2 x W = 2 rounds of
  // wildcard hits: round 1 hits position 2k = 2 in every block, round 2 hits
  // 26 in block 1 and 2 again elsewhere.
  ScriptedDraw draw;
  std::string expectedBlock;
  for (int b = 1; b <= 7; ++b) {
    for (int p = 1; p <= 27; ++p) {
      if (b == 1 && p == 2) {  // position 1 is taken: drawn again
        draw.script.push_back(Pick(1, 27));
        draw.script.push_back(Pick(1, 27));
      }
      draw.script.push_back(Pick(p, 27));
      draw.script.push_back(Pick(p % 6 + 1, 6));
      if (b == 1) expectedBlock += LetterPool()[p - 1][p % 6];
    }
  }
  const int blockDraws = int(draw.script.size());
  for (int b = 1; b <= 7; ++b) draw.script.push_back(Pick(1, 13));
  draw.script.push_back(Pick(13, 13));
  for (int b = 2; b <= 7; ++b) draw.script.push_back(Pick(1, 13));

  std::vector<int> drawsAtProgress;
  auto week = DrawWeekLetters(1, std::ref(draw), [&](int day) {
    EXPECT_EQ(day, int(drawsAtProgress.size()) + 1);
    drawsAtProgress.push_back(draw.used);
  });
  ASSERT_EQ(drawsAtProgress.size(), 7u);
  EXPECT_EQ(drawsAtProgress[0], blockDraws);  // after the blocks, before the wildcards

  std::string block1 = expectedBlock, block = expectedBlock;
  block1[1] = '*';
  block1[25] = '*';
  block[1] = '*';
  EXPECT_EQ(week[0].substr(0, 27), block1);
  for (int b = 2; b <= 7; ++b) EXPECT_EQ(week[0].substr(27 * (b - 1), 27), block) << "block " << b;
}

TEST(Letters, EveryWeekHasTheShapeOfTheFile) {
  struct Case {
    int configured;
    int maxWildcards;  // per block
  } const cases[] = {{1, 2}, {0, 2}, {-3, 2}, {3, 6}, {7, 13}, {9, 13}};
  for (const Case& c : cases) {
    for (int seed = 0; seed < 20; ++seed) {
      const auto week = DrawWeekLetters(c.configured, SeededDraw(45725.0 + seed * 0.37));
      for (int d = 0; d < 7; ++d) {
        ASSERT_EQ(week[d].size(), 189u);
        for (int b = 0; b < 7; ++b) {
          const std::string block = week[d].substr(27 * b, 27);
          SCOPED_TRACE(testing::Message() << "W " << c.configured << " seed " << seed << " day "
                                          << d + 1 << " block " << b + 1 << ": " << block);
          int wildcards = 0;
          for (int i = 0; i < 27; ++i) {
            const char ch = block[i];
            if (ch == '*') {
              ++wildcards;
              EXPECT_EQ(i % 2, 1) << "wildcard at odd position " << i + 1;
            } else {
              EXPECT_TRUE(ch >= 'A' && ch <= 'Z');
              EXPECT_EQ(std::string_view("JQXZ").find(ch), std::string_view::npos);
            }
          }
          EXPECT_GE(wildcards, 1);
          EXPECT_LE(wildcards, c.maxWildcards);
          EXPECT_TRUE(OneLetterPerPosition(block));
        }
      }
    }
  }
}

TEST(Letters, FileIsSevenLinesWithCrLf) {
  const auto week = DrawWeekLetters(2, SeededDraw(45726.25));
  const std::string file = EncodeLettersFile(week);
  EXPECT_EQ(file.size(), 1337u);
  for (int d = 0; d < 7; ++d) EXPECT_EQ(file.substr(191 * d, 191), week[d] + "\r\n");
  const auto back = DecodeLettersFile(file);
  for (int d = 1; d <= 7; ++d) EXPECT_EQ(back[d], week[d - 1]);
  EXPECT_TRUE(LettersFileComplete(file));
}

TEST(Letters, IncompleteFilesAreKnown) {
  const std::string line103(103, 'A'), line102(102, 'A');
  auto lines = [](const std::string& line, int n, const char* end) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + end;
    return s;
  };
  struct Case {
    std::string content;
    bool complete;
  } const cases[] = {
      {lines(line103, 7, "\r\n"), true},
      {lines(line103, 7, "\n"), true},
      {lines(line103, 6, "\r\n") + line103, true},  // last line without its end
      {lines(line103, 6, "\r\n"), false},
      {lines(line103, 6, "\r\n") + line102 + "\r\n", false},
      {line102 + "\r\n" + lines(line103, 6, "\r\n"), false},
      {"", false},
      {lines(std::string(189, '*'), 7, "\r\n"), true},
      {lines(std::string(190, 'A'), 7, "\r\n"), false},
      // Only letters and wildcards are dealt: anything else marks the file.
      {lines(line103, 6, "\r\n") + "a" + line102 + "\r\n", false},
      {lines(line103, 6, "\r\n") + line102 + "\x01\r\n", false},
      {lines(line103, 6, "\r\n") + "7" + line102 + "\r\n", false},
      {lines(line103, 6, "\r\n") + line102.substr(1) + " A\r\n", false},
      {lines(line103, 6, "\r\n") + line102 + "\xC4\r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LettersFileComplete(c.content), c.complete) << c.content.size();

  // The sysop is told what is wrong, and a foreign byte only by its number.
  EXPECT_EQ(LettersFileFault(lines(line103, 3, "\r\n")), "it has 3 lines, not 7");
  EXPECT_EQ(LettersFileFault(lines(line103, 6, "\r\n") + line102),
            "line 7 has 102 characters, fewer than the 103 that the games deal");
  EXPECT_EQ(LettersFileFault(lines(line103, 2, "\r\n") + "AB\x1b" + line102 + "\r\n" + lines(line103, 4, "\r\n")),
            "line 3 holds the byte 0x1B at position 3, where only A-Z and \"*\" belong");

  const auto days = DecodeLettersFile("ABC\r\nDEF\r\n");
  EXPECT_EQ(days[2], "DEF");
  EXPECT_EQ(days[3], "");
  EXPECT_EQ(days[7], "");
}

TEST(Letters, EveryByteValueIsJudgedAloneInEveryPlaceOfALine) {
  // 109 characters: the check takes them eight at a time, then the last 5.
  const std::string week = [] {
    std::string s;
    for (int d = 0; d < 6; ++d) s += std::string(109, 'M') + "\r\n";
    return s;
  }();
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;  // a line end, not a character
    const bool dealt = (b >= 'A' && b <= 'Z') || b == '*';
    for (size_t at : {0, 3, 7, 8, 103, 108}) {
      std::string line(109, 'M');
      line[at] = char(b);
      EXPECT_EQ(LettersFileComplete(week + line + "\r\n"), dealt) << "byte " << b << " at " << at;
    }
  }
}

TEST(Letters, GamesTakeTheirSlicesOfTheDayLine) {
  std::string line;
  for (int i = 0; i < 189; ++i) line += char('A' + i % 26);
  EXPECT_EQ(LetterSlice(line, 1), line.substr(0, 38));
  EXPECT_EQ(DealOf(line, 1), line.substr(0, 27));
  EXPECT_EQ(DealOf(line, 2), line.substr(38, 27));   // characters 39..65
  EXPECT_EQ(DealOf(line, 3), line.substr(76, 27));   // characters 77..103
  EXPECT_EQ(DealOf(line.substr(0, 90), 3), line.substr(76, 14));
  EXPECT_EQ(DealOf(line.substr(0, 70), 3), "");
  EXPECT_EQ(DealOf(line, 0), "");
  EXPECT_EQ(DealOf(line, 4), "");
}

TEST(Letters, GameOneDealsEveryPoolPositionOnce) {
  for (int seed = 0; seed < 10; ++seed) {
    const auto week = DrawWeekLetters(7, SeededDraw(45730.5 + seed));
    for (int d = 0; d < 7; ++d) {
      const std::string deal = DealOf(week[d], 1);
      ASSERT_EQ(deal.size(), 27u);
      EXPECT_TRUE(OneLetterPerPosition(deal)) << deal;
    }
  }
}

}  // namespace
}  // namespace vorda
