#pragma once
// How the door's 80 x 25 screen is laid onto a sysop's terminal of another
// size.
//
// 25 rows or more, 80 columns or more: the screen as it is.
//
// 24 rows (the default of most terminal windows): the text window, rows 1 to
// 23, as it is, and one status row below it that carries every field of the
// status bar that changes during a call.  That is the door's row 25 (the
// caller's name, the line, the minutes left, and the messages that take the
// whole row, " Hanging Up..." and the like) with the time-limit mark laid
// over it, which the door writes into row 24 at column 70 when the caller's
// time runs out.  The rest of row 24, the banner, never changes during a
// call and is left out.
//
// Smaller than 80 x 24: none of the screen, only a plain word of the size
// the console needs.  The call goes on; the screen comes back whole once
// the terminal is made large enough.

#include <array>
#include <string>
#include <vector>

#include "platform/video_buffer.h"

namespace vorda {

enum class ConsoleFit { kWhole, kOneStatusRow, kTooSmall };

constexpr int kConsoleLeastRows = 24;
constexpr int kConsoleLeastCols = 80;

ConsoleFit consoleFitFor(int rows, int cols);

// Folds the door's two status rows into one for a console of 24 rows.  It
// remembers the banner (row 24 as last drawn whole) so that it can tell the
// time-limit mark from the banner's own cells at those columns.
class StatusRowFolder {
 public:
  // The first column of the time-limit mark on row 24, and its width.
  static constexpr int kMarkCol = 70;
  static constexpr int kMarkWidth = 10;

  // `screen` as the console shows it: rows 1 to 23 unchanged, row 24 the
  // status row, row 25 blank (not shown); a cursor below the text window is
  // put on the status row.  Call it for every screen presented, in order.
  VideoBuffer fold(const VideoBuffer& screen);

 private:
  std::array<Cell, VideoBuffer::kCols> banner_{};
  bool seen_ = false;
};

// The words shown on a console that is too small, wrapped to `cols`
// columns and cut to `rows` lines.
std::vector<std::string> consoleTooSmallLines(int rows, int cols);

// The same for the log: one line.
std::string consoleTooSmallNote(int rows, int cols);

}  // namespace vorda
