#pragma once
// The week's letters: the letter pool, the drawing of a new week, and the
// letters file "VORDA.DAT" (seven lines of 189 characters, CR LF, line d for
// weekday d, 1 = Sunday).

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace vorda {

inline constexpr std::string_view kLettersFileName = "VORDA.DAT";
inline constexpr int kBlockLength = 27;                  // one letter of every pool position
inline constexpr int kBlocksPerDay = 7;
inline constexpr int kDayLettersLength = kBlockLength * kBlocksPerDay;  // 189
inline constexpr int kSliceLength = 38;                  // what game g takes of its day's line
inline constexpr int kDealLength = 27;                   // the letters a game deals
inline constexpr int kMaxGames = 3;
// A line must reach the end of game 3's deal to be usable.
inline constexpr int kMinDayLettersLength = kSliceLength * (kMaxGames - 1) + kDealLength;  // 103
inline constexpr size_t kLettersFileSize = 7 * (kDayLettersLength + 2);  // 1,337

// The 27 positions of the pool, six candidate letters each ([0] = position 1).
// J, Q, X and Z are not among them: they reach a grid only through a wildcard.
const std::array<std::string_view, kBlockLength>& LetterPool();

// The next value of a uniform generator over [0, 1).
using UniformDraw = std::function<double()>;

// A generator for the week's draws, seeded from the moment of the drawing
// (the serial of Today, whole seconds).
UniformDraw SeededDraw(double today);

// A new week: [d - 1] is the line of weekday d.  Each block holds one letter
// of every pool position in a random order, then gets 2 x W wildcard hits at
// even positions of the block (W clamped to 1..7).  `dayDrawn(d)` runs when
// day d's blocks are drawn, before its wildcards.
std::array<std::string, 7> DrawWeekLetters(int wildcardCount, const UniformDraw& next,
                                           const std::function<void(int day)>& dayDrawn = {});

// The file's bytes: the seven lines, each ended by CR LF.
std::string EncodeLettersFile(const std::array<std::string, 7>& week);

// The day lines of a letters file as read: lines 1..7 ([0] unused), each as
// long as the file has it, empty when the file has fewer lines.
std::array<std::string, 8> DecodeLettersFile(std::string_view content);
// The same lines as views into `content`.
std::array<std::string_view, 8> LettersFileLines(std::string_view content);

// What makes a letters file unfit to deal from, in words for the sysop, or
// "" when it is sound: seven lines (ended by CR LF, LF or CR), each at least
// as long as every game's deal and at most 189 characters, holding nothing
// but A-Z and "*".  A foreign byte is named by its number, never copied.
std::string LettersFileFault(std::string_view content);
// True when LettersFileFault finds nothing wrong.
bool LettersFileComplete(std::string_view content);

// Game g's 38-character slice of a day's line (fewer when the line is short)
// and its deal, the slice's first 27 characters.
std::string LetterSlice(std::string_view dayLine, int game);
std::string DealOf(std::string_view dayLine, int game);

}  // namespace vorda
