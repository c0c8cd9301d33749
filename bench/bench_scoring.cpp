// The time to check and score a full grid with the bundled dictionary and
// with ones 10 and 100 times its size: the 32 candidates built, every one
// looked up in its letter file (each file opened once per game, as the game
// does), the points summed; the median of interleaved rounds.  The cost
// should grow with the logarithm of the dictionary's size at most.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "game/dictionary.h"
#include "game/scoring.h"
#include "platform/files.h"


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

// A dictionary `times` the bundled one's size in a fresh directory: every
// bundled word, and after it longer words made from it, all sorted again.
// The 1 x one is a copy too, so that every size is opened from a directory
// alike (a path of more components costs every open more).
std::string LargerDictionary(int times) {
  std::string dir = (std::filesystem::temp_directory_path() / "vorda-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) std::abort();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string(1, letter) + "1.dic";
    std::vector<std::string> words;
    for (const std::string& word : splitLines(readWholeFile(kDictionaryDir + name).value_or(""))) {
      words.push_back(word);
      for (int i = 1; i < times; ++i) words.push_back(word + char('A' + i % 26) + char('A' + i / 26));
    }
    std::sort(words.begin(), words.end());
    std::ofstream out(dir + "/" + name, std::ios::binary);
    for (const std::string& word : words) out << word << '\n';
  }
  return dir + "/";
}

std::string dictionaryDir = kDictionaryDir;

int ScoreGrid(const GridCells& grid) {
  Dictionary dictionary(dictionaryDir);
  CandidateWords words = BuildCandidates(grid);
  CandidatePointList points{};
  ValidateCandidates(words, points, [&](const std::string& w) { return dictionary.Lookup(w).result; });
  return SumPoints(points);
}

}  // namespace

int main() {
  // Every size is timed in each of several rounds, the sizes one after the
  // other, and the median of the rounds is reported: a machine shared with
  // other work slows one size's figure less than the others' that way.
  const int sizes[] = {1, 10, 100};
  const int rounds = 9, runs = 200;
  std::string dirs[3];
  for (int s = 0; s < 3; ++s) dirs[s] = LargerDictionary(sizes[s]);
  const std::pair<const char*, const char* const*> grids[] = {{"word square", kSquare}, {"late words", kLate}};
  double micros[2][3][rounds], faults[2][3] = {}, points[2][3] = {};
  for (int round = 0; round < rounds; ++round) {
    for (int g = 0; g < 2; ++g) {
      const GridCells grid = GridOfRows(grids[g].second);
      for (int s = 0; s < 3; ++s) {
        dictionaryDir = dirs[s];
        int sum = 0;
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i) sum += ScoreGrid(grid);
        micros[g][s][round] =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / runs;
        getrusage(RUSAGE_SELF, &after);
        faults[g][s] += double(after.ru_minflt - before.ru_minflt) / runs / rounds;
        points[g][s] = double(sum) / runs;
      }
    }
  }
  for (int g = 0; g < 2; ++g) {
    double median[3];
    for (int s = 0; s < 3; ++s) {
      std::sort(micros[g][s], micros[g][s] + rounds);
      median[s] = micros[g][s][rounds / 2];
    }
    for (int s = 0; s < 3; ++s) {
      std::printf("score a full grid (%s), %3d x the dictionary: %7.1f us per grid (%.0f points, %.1f page faults), %.2f x the 1 x cost"
                  " (goal: at most 1.2 at 100 x)\n",
                  grids[g].first, sizes[s], median[s], points[g][s], faults[g][s], median[s] / median[0]);
    }
  }
  for (const std::string& dir : dirs) std::filesystem::remove_all(dir);
  return 0;
}
