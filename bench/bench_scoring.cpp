// The time to check and score a full grid with the bundled dictionary: the
// 32 candidates built, every one looked up in its letter file (each file
// read once per game, as the game does), the points summed.

#include <chrono>
#include <cstdio>
#include <string>

#include "game/dictionary.h"
#include "game/scoring.h"

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
#define VORDA_HAVE_BENCHMARK 1
#endif

namespace {

using namespace vorda;

const std::string kDictionaryDir = std::string(VORDA_SOURCE_DIR) + "/data/dict/";

GridCells GridOfRows(const char* const rows[5]) {
  GridCells grid{};
  for (int row = 1; row <= 5; ++row) {
    for (int column = 1; column <= 5; ++column) {
      grid[5 * (column - 1) + row] = std::string(1, rows[row - 1][column - 1]);
    }
  }
  return grid;
}

// A word square: ten valid lines, so few four-letter lookups.
const char* const kSquare[5] = {"HEART", "EMBER", "ABUSE", "RESIN", "TREND"};
// Lines of late S and T words that are not valid: every lookup runs far
// into the largest letter files and all 32 candidates are looked up.
const char* const kLate[5] = {"SYZYT", "TYSYS", "SYTYT", "TYSYS", "SYTYT"};

int ScoreGrid(const GridCells& grid) {
  Dictionary dictionary(kDictionaryDir);
  CandidateWords words = BuildCandidates(grid);
  CandidatePointList points{};
  ValidateCandidates(words, points, [&](const std::string& w) { return dictionary.Lookup(w).result; });
  return SumPoints(points);
}

}  // namespace

#ifdef VORDA_HAVE_BENCHMARK

static void BM_ScoreWordSquare(benchmark::State& state) {
  GridCells grid = GridOfRows(kSquare);
  for (auto _ : state) benchmark::DoNotOptimize(ScoreGrid(grid));
}
BENCHMARK(BM_ScoreWordSquare)->Unit(benchmark::kMicrosecond);

static void BM_ScoreLateWords(benchmark::State& state) {
  GridCells grid = GridOfRows(kLate);
  for (auto _ : state) benchmark::DoNotOptimize(ScoreGrid(grid));
}
BENCHMARK(BM_ScoreLateWords)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

#else

int main() {
  for (auto [name, rows] : {std::pair{"word square", kSquare}, {"late words", kLate}}) {
    GridCells grid = GridOfRows(rows);
    const int runs = 200;
    int points = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) points += ScoreGrid(grid);
    auto micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("score a full grid (%s): %.1f us per grid (%d points)\n", name, micros / runs, points / runs);
  }
  return 0;
}

#endif
