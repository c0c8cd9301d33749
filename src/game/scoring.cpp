#include "game/scoring.h"

namespace vorda {

namespace {

std::string Cells(const GridCells& grid, std::array<int, 5> cells) {
  std::string word;
  for (int cell : cells) word += grid[cell];
  return word;
}

}  // namespace

CandidateWords BuildCandidates(const GridCells& grid) {
  CandidateWords words{};
  words[1] = Cells(grid, {1, 7, 13, 19, 25});
  words[2] = Cells(grid, {5, 9, 13, 17, 21});
  for (int column = 1; column <= 5; ++column) {
    int top = 5 * (column - 1);
    words[2 + column] = Cells(grid, {top + 1, top + 2, top + 3, top + 4, top + 5});
  }
  for (int row = 1; row <= 5; ++row) {
    words[7 + row] = Cells(grid, {row, 5 + row, 10 + row, 15 + row, 20 + row});
  }
  for (int k = 3; k <= 12; ++k) {
    const std::string& line = words[k];
    words[13 + 2 * (k - 3)] = line.substr(0, 4);
    words[14 + 2 * (k - 3)] = line.size() > 1 ? line.substr(1, 4) : std::string();
  }
  return words;
}

int16_t CandidateValue(int n) {
  if (n <= 2) return 100;
  if (n <= 12) return 50;
  return 25;
}

void ExcludeParts(CandidateWords& words, int n) {
  if (n >= 3 && n <= 12) {
    words[13 + 2 * (n - 3)] = kExcluded;
    words[14 + 2 * (n - 3)] = kExcluded;
  } else if (n >= 13 && n <= 31 && n % 2 == 1) {
    words[n + 1] = kExcluded;
  }
}

void ValidateCandidates(CandidateWords& words, CandidatePointList& points,
                        const std::function<LookupResult(const std::string& word)>& lookup,
                        const ValidationEvents& events) {
  for (int n = 1; n <= kCandidates; ++n) {
    if (words[n] == kExcluded) continue;
    if (events.checking) events.checking(n);
    switch (lookup(words[n])) {
      case LookupResult::Valid:
        points[n] = CandidateValue(n);
        ExcludeParts(words, n);
        if (events.valid) events.valid(n, points[n]);
        break;
      case LookupResult::Refused:
        points[n] = -5;
        break;
      case LookupResult::NotFound:
        break;
    }
  }
}

int SumPoints(const CandidatePointList& points) {
  int sum = 0;
  for (int n = 1; n <= kCandidates; ++n) {
    if (points[n] > 0) sum += points[n];
  }
  return sum;
}

}  // namespace vorda
