#include "records/letters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "platform/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorda {
namespace {

// Draws k from n: floor(r x n) + 1, for r in [0, 1).
int DrawFrom(const UniformDraw& next, int n) {
  const int k = int(std::floor(next() * n)) + 1;
  return std::clamp(k, 1, n);
}

// Whether every byte of a day's line is a letter A-Z or a "*", looked at
// sixteen bytes at a time where the processor has the instructions for it
// and eight at a time elsewhere: the check runs at every start.  In each
// byte, a sum with its high bit free of carries tells whether it is at
// least "A", another whether it is past "Z", and a third whether it is a "*".
bool OnlyLettersAndStars(std::string_view line) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHigh = kOnes * 0x80, kLow = ~kHigh;
  size_t i = 0;
#if defined(__SSE2__)
  // A letter is a byte whose distance above "A" is at most 25.
  const __m128i a = _mm_set1_epi8('A'), span = _mm_set1_epi8('Z' - 'A'), star = _mm_set1_epi8('*');
  for (; i + 16 <= line.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
    const __m128i above = _mm_sub_epi8(v, a);
    const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(above, span), above);
    if (_mm_movemask_epi8(_mm_or_si128(letter, _mm_cmpeq_epi8(v, star))) != 0xFFFF) return false;
  }
#endif
  for (; i + 8 <= line.size(); i += 8) {
    uint64_t v;
    std::memcpy(&v, line.data() + i, 8);
    if (v & kHigh) return false;  // a byte of 0x80 or more
    const uint64_t fromA = v + kOnes * (0x80 - 'A');
    const uint64_t pastZ = v + kOnes * (0x80 - 'Z' - 1);
    const uint64_t x = v ^ (kOnes * '*');  // a zero byte where there is a "*"
    const uint64_t notStar = ((x & kLow) + kLow) | x;
    if ((((fromA & ~pastZ) | ~notStar) & kHigh) != kHigh) return false;
  }
  for (; i < line.size(); ++i)
    if (!((line[i] >= 'A' && line[i] <= 'Z') || line[i] == '*')) return false;
  return true;
}

}  // namespace

const std::array<std::string_view, kBlockLength>& LetterPool() {
  static const std::array<std::string_view, kBlockLength> pool = {
      "PRIYRR", "NUWTOO", "CEIITL", "AEAEEE", "AEMGEU", "FSRYIP", "AASRFI", "IIIETT", "ARISFY",
      "HODRNL", "HORDLN", "HOTDND", "WVORRG", "AENGMN", "ISCTEP", "LMNPRT", "FDBRST", "NMVBKL",
      "GWPSTR", "FBVNRE", "ETPLIC", "EEEEMA", "SESUNS", "OOOTUT", "AAAFSR", "HHLRDO", "NNENDA",
  };
  return pool;
}

UniformDraw SeededDraw(double today) {
  // The time of day in seconds and the day itself both go into the seed,
  // so no two drawings of different moments share their letters.
  const double day = std::floor(today);
  const auto seconds = uint32_t(std::lround((today - day) * 86400.0));
  std::seed_seq seed{seconds, uint32_t(int64_t(day)), uint32_t(uint64_t(int64_t(day)) >> 32)};
  auto engine = std::make_shared<std::mt19937_64>(seed);
  return [engine] { return double((*engine)() >> 11) * 0x1.0p-53; };
}

std::array<std::string, 7> DrawWeekLetters(int wildcardCount, const UniformDraw& next,
                                           const std::function<void(int day)>& dayDrawn) {
  const int w = std::clamp(wildcardCount, 1, 7);
  const auto& pool = LetterPool();
  std::array<std::string, 7> week;
  for (int d = 1; d <= 7; ++d) {
    std::array<std::string, kBlocksPerDay> blocks;
    for (std::string& block : blocks) {
      std::array<bool, kBlockLength + 1> used{};
      for (int step = 0; step < kBlockLength; ++step) {
        int p = DrawFrom(next, kBlockLength);
        // Draw again until the position is new to the block; a generator
        // stuck on used values falls back to the first free position.
        for (int tries = 1; used[p]; ++tries)
          p = tries < 100000 ? DrawFrom(next, kBlockLength)
                             : int(std::find(used.begin() + 1, used.end(), false) - used.begin());
        used[p] = true;
        block += pool[p - 1][DrawFrom(next, 6) - 1];
      }
    }
    if (dayDrawn) dayDrawn(d);
    for (int hit = 0; hit < 2 * w; ++hit)
      for (std::string& block : blocks) block[2 * DrawFrom(next, 13) - 1] = '*';
    for (const std::string& block : blocks) week[d - 1] += block;
  }
  return week;
}

std::string EncodeLettersFile(const std::array<std::string, 7>& week) {
  std::string out;
  out.reserve(kLettersFileSize);
  for (const std::string& line : week) out += line + "\r\n";
  return out;
}

std::array<std::string_view, 8> LettersFileLines(std::string_view content) {
  std::array<std::string_view, 8> days;
  const std::vector<std::string_view> lines = splitLineViews(content);
  for (size_t d = 1; d <= 7 && d <= lines.size(); ++d) days[d] = lines[d - 1];
  return days;
}

std::array<std::string, 8> DecodeLettersFile(std::string_view content) {
  const std::array<std::string_view, 8> lines = LettersFileLines(content);
  std::array<std::string, 8> days;
  for (size_t d = 1; d <= 7; ++d) days[d] = lines[d];
  return days;
}

std::string LettersFileFault(std::string_view content) {
  const std::vector<std::string_view> lines = splitLineViews(content);
  if (lines.size() < 7) return "it has " + std::to_string(lines.size()) + " lines, not 7";
  for (int d = 1; d <= 7; ++d) {
    const std::string_view line = lines[d - 1];
    auto which = [&] { return "line " + std::to_string(d) + " has " + std::to_string(line.size()) + " characters"; };
    if (line.size() < size_t(kMinDayLettersLength))
      return which() + ", fewer than the " + std::to_string(kMinDayLettersLength) + " that the games deal";
    if (line.size() > size_t(kDayLettersLength))
      return which() + ", more than " + std::to_string(kDayLettersLength);
    if (OnlyLettersAndStars(line)) continue;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto c = uint8_t(line[i]);
      if ((c >= 'A' && c <= 'Z') || c == '*') continue;
      static constexpr char kHex[] = "0123456789ABCDEF";
      return "line " + std::to_string(d) + " holds the byte 0x" + kHex[c >> 4] + kHex[c & 15] + " at position " +
             std::to_string(i + 1) + ", where only A-Z and \"*\" belong";
    }
  }
  return {};
}

bool LettersFileComplete(std::string_view content) { return LettersFileFault(content).empty(); }

std::string LetterSlice(std::string_view dayLine, int game) {
  if (game < 1 || game > kMaxGames) return {};
  const size_t from = size_t(kSliceLength) * (game - 1);
  if (from >= dayLine.size()) return {};
  return std::string(dayLine.substr(from, kSliceLength));
}

std::string DealOf(std::string_view dayLine, int game) {
  return LetterSlice(dayLine, game).substr(0, kDealLength);
}

}  // namespace vorda
