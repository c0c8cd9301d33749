#pragma once
// The words of a finished grid and their points, apart from the screen: the
// 32 candidates, the lookups with the rule that a word inside a validated
// longer word does not count, and the sum.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/dictionary.h"

namespace vorda {

// [1..32]; [0] unused.  Candidate 1 is the diagonal A1..E5, 2 the diagonal
// A5..E1, 3..7 columns A..E read downwards, 8..12 rows 1..5 read left to
// right, then for k = 3..12 candidate 13 + 2(k-3) holds the first and
// 14 + 2(k-3) the last four letters of candidate k.
using CandidateWords = std::array<std::string, 33>;
// 0 not checked, -5 checked and refused, 100, 50 or 25 valid.
using CandidatePointList = std::array<int16_t, 33>;
// Cells 1..25 (cell = 5 x (column - 1) + row); [0] unused.
using GridCells = std::array<std::string, 26>;

inline constexpr int kCandidates = 32;
// The text of a candidate that a validated longer word has excluded.
inline constexpr const char* kExcluded = ".";

CandidateWords BuildCandidates(const GridCells& grid);

// The points a valid candidate scores: 100 for a diagonal, 50 for another
// five-letter word, 25 for a four-letter word.
int16_t CandidateValue(int n);

// After candidate n was found valid: a row or column excludes its two
// four-letter parts, the first four letters of a line exclude the last
// four.  Diagonals and last-four-letter words exclude nothing.
void ExcludeParts(CandidateWords& words, int n);

// What the checking tells the screen as it goes.
struct ValidationEvents {
  std::function<void(int n)> checking;                 // before candidate n is looked up
  std::function<void(int n, int16_t points)> valid;    // candidate n is valid
};

// Looks up candidates 1..32 in order, skipping excluded ones; sets their
// points (Refused gives -5, NotFound leaves 0) and applies the exclusions.
void ValidateCandidates(CandidateWords& words, CandidatePointList& points,
                        const std::function<LookupResult(const std::string& word)>& lookup,
                        const ValidationEvents& events = {});

// The sum of the points above 0.
int SumPoints(const CandidatePointList& points);

}  // namespace vorda
