#include "game/scoring.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace vorda {
namespace {

using test::DictionaryDir;
using test::GridOfRows;

TEST(BuildCandidates, CutsTheGridIntoItsThirtyTwoWords) {
  // Cell k holds the k-th letter of the alphabet: columns read A..E, F..J.
  GridCells grid{};
  for (int cell = 1; cell <= 25; ++cell) grid[cell] = std::string(1, char('A' + cell - 1));
  CandidateWords words = BuildCandidates(grid);
  const std::pair<int, const char*> expected[] = {
      {1, "AGMSY"},  {2, "EIMQU"},                               // the diagonals
      {3, "ABCDE"},  {4, "FGHIJ"},  {7, "UVWXY"},                // columns A, B, E
      {8, "AFKPU"},  {10, "CHMRW"}, {12, "EJOTY"},               // rows 1, 3, 5
      {13, "ABCD"},  {14, "BCDE"},  {21, "UVWX"}, {22, "VWXY"},  // columns A and E
      {23, "AFKP"},  {24, "FKPU"},  {31, "EJOT"}, {32, "JOTY"},  // rows 1 and 5
  };
  for (auto [n, word] : expected) EXPECT_EQ(words[n], word) << n;
}

// A whole checking over a small dictionary on disk, with the words that
// were looked up recorded.
struct Checked {
  CandidateWords words;
  CandidatePointList points{};
  std::vector<std::string> lookedUp;
  int total = 0;
};

Checked Check(const std::array<std::string_view, 5>& rows, std::initializer_list<std::string_view> dictionary) {
  DictionaryDir dir(dictionary);
  Dictionary lists(dir.configured());
  Checked result;
  result.words = BuildCandidates(GridOfRows(rows));
  ValidateCandidates(result.words, result.points, [&](const std::string& word) {
    result.lookedUp.push_back(word);
    return lists.Lookup(word).result;
  });
  result.total = SumPoints(result.points);
  return result;
}

bool LookedUp(const Checked& c, std::string_view word) {
  return std::find(c.lookedUp.begin(), c.lookedUp.end(), word) != c.lookedUp.end();
}

TEST(ValidateCandidates, ScoresLinesAndAppliesTheExclusions) {
  // Rows of Q and X make no words; the columns then read S.Q.. and so on.
  struct Case {
    const char* what;
    std::array<std::string_view, 5> rows;
    std::initializer_list<std::string_view> dictionary;
    int total;
    std::vector<std::pair<int, int>> points;  // candidate, points
    std::vector<std::string_view> notLookedUp;
  };
  const Case cases[] = {
      {"a valid row excludes its four-letter parts",
       {"SHOTS", "QQQQQ", "XXXXX", "QQQQQ", "XXXXX"}, {"SHOT", "SHOTS", "HOTS"}, 50,
       {{8, 50}, {23, 0}, {24, 0}}, {"SHOT", "HOTS"}},
      {"valid first four letters: the last four are not looked up",
       {"BAKES", "QQQQQ", "XXXXX", "QQQQQ", "XXXXX"}, {"BAKE", "AKES"}, 25,
       {{8, 0}, {23, 25}, {24, 0}}, {"AKES"}},
      {"CRUST: CRUS refused, RUST counts",
       {"XXXXX", "QQQQQ", "CRUST", "QQQQQ", "XXXXX"}, {"CRUD", "CZAR", "RUST"}, 25,
       {{10, -5}, {27, -5}, {28, 25}}, {}},
      {"both diagonals, whatever crosses them",
       {"PQQQT", "XAXRX", "QQIQQ", "XNXEX", "TQQQS"}, {"PAIES", "TNIRT"}, 200,
       {{1, 100}, {2, 100}}, {}},
      {"a word past the last entry gets no mark",
       {"ZZZZZ", "QQQQQ", "XXXXX", "QQQQQ", "XXXXX"}, {"ZEAL"}, 0,
       {{8, 0}, {23, 0}, {24, 0}}, {}},
      {"the best game: twelve five-letter words",
       {"ABCDE", "FGHIJ", "KLMNO", "PQRST", "UVWXY"},
       {"AGMSY", "UQMIE", "AFKPU", "BGLQV", "CHMRW", "DINSX", "EJOTY", "ABCDE", "FGHIJ", "KLMNO",
        "PQRST", "UVWXY", "ABCD", "BCDE"},
       700, {{1, 100}, {2, 100}, {3, 50}, {12, 50}, {13, 0}}, {"ABCD", "BCDE"}},
      {"the same word in two lines scores twice",
       {"SHOTS", "HQQQQ", "OQQQQ", "TQQQQ", "SQQQQ"}, {"SHOTS"}, 100,
       {{3, 50}, {8, 50}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Checked result = Check(c.rows, c.dictionary);
    EXPECT_EQ(result.total, c.total);
    for (auto [n, points] : c.points) EXPECT_EQ(result.points[n], points) << "candidate " << n;
    for (std::string_view word : c.notLookedUp) EXPECT_FALSE(LookedUp(result, word)) << word;
  }
}

TEST(ValidateCandidates, TellsTheScreenWhatItChecksAndFinds) {
  GridCells grid = GridOfRows({"SHOTS", "QQQQQ", "XXXXX", "QQQQQ", "XXXXX"});
  CandidateWords words = BuildCandidates(grid);
  CandidatePointList points{};
  std::vector<int> checked;
  std::vector<std::pair<int, int16_t>> valid;
  ValidationEvents events;
  events.checking = [&](int n) { checked.push_back(n); };
  events.valid = [&](int n, int16_t p) { valid.emplace_back(n, p); };
  ValidateCandidates(words, points, [](const std::string& w) {
    return w == "SHOTS" ? LookupResult::Valid : LookupResult::NotFound;
  }, events);
  // Rows 1..5 and columns: 12 five-letter words, then the four-letter
  // parts except those of row 1.
  EXPECT_EQ(checked.size(), 12u + 18u);
  EXPECT_EQ(std::count(checked.begin(), checked.end(), 23), 0);
  EXPECT_EQ(valid, (std::vector<std::pair<int, int16_t>>{{8, 50}}));
  EXPECT_EQ(words[23], ".");
  EXPECT_EQ(words[24], ".");
}

}  // namespace
}  // namespace vorda
