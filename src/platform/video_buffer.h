#pragma once
// The sysop's text screen: 80 x 25 cells of CP437 character and colour
// attribute, as the PC's text-mode video memory held them.  The local screen
// emulator and the status bar write into it; a presenter mirrors it to the
// sysop's terminal; tests read it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vorda {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;  // background * 16 + foreground, bit 7 blink
  bool operator==(const Cell&) const = default;
};

class VideoBuffer {
 public:
  VideoBuffer() = default;
  VideoBuffer(const VideoBuffer& other);
  VideoBuffer& operator=(const VideoBuffer& other);
  VideoBuffer(VideoBuffer&&) noexcept = default;
  VideoBuffer& operator=(VideoBuffer&&) noexcept = default;

  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // 1-based row and column; throws std::out_of_range outside the screen.
  Cell& at(int row, int col);
  const Cell& at(int row, int col) const;

  // Writes the bytes from (row, col) on, one cell each, the way a write into
  // video memory runs on: past column 80 into the next row, stopping at the
  // end of the screen.  Nothing is interpreted; CR or ESC are just glyphs.
  void write(int row, int col, std::string_view bytes, uint8_t attr);
  // True when write(row, col, bytes, attr) would change no cell.
  bool holds(int row, int col, std::string_view bytes, uint8_t attr) const;

  // The 80 cells of a row, left to right; throws std::out_of_range outside
  // the screen.
  Cell* rowCells(int row);

  // A count that moves whenever a cell of the bottom row may have been
  // written: while it stands still, that row holds what it held.
  uint64_t bottomRowWrites() const { return bottomRowWrites_; }

  // Scrolls the rectangle up (or down) by `lines`, filling the freed lines
  // with blanks in `attr`; lines 0 or more than the height blanks it all
  // (the BIOS scroll call).  Rectangles are clamped to the screen.
  void scrollUp(int top, int left, int bottom, int right, int lines, uint8_t attr);
  void scrollDown(int top, int left, int bottom, int right, int lines, uint8_t attr);
  void fill(int top, int left, int bottom, int right, Cell cell);
  void clear(uint8_t attr = 7) { fill(1, 1, kRows, kCols, Cell{' ', attr}); }

  // The characters of one row as CP437 bytes (80 of them).
  std::string rowText(int row) const;

  // The hardware cursor, where the presenter puts the sysop's cursor.
  int cursorRow = 1;
  int cursorCol = 1;

  // Equal screens: the same cells and the same cursor.
  bool operator==(const VideoBuffer& other) const;

 private:
  using Cells = std::array<Cell, kRows * kCols>;

  void touch(int bottom) {
    if (bottom >= kRows) ++bottomRowWrites_;
  }
  // The cells, made from the screen's one cell the first time one of them
  // is written: a call whose screen nobody draws never makes them (4 KB
  // fewer of the call's private memory, and no start-up clears).
  Cells& cells() {
    if (!cells_) makeCells();
    return *cells_;
  }
  Cell cellAt(long offset) const { return cells_ ? (*cells_)[size_t(offset)] : every_; }
  void makeCells();

  std::unique_ptr<Cells> cells_;
  Cell every_{};  // every cell, while the cells are not made
  uint64_t bottomRowWrites_ = 0;
};

}  // namespace vorda
