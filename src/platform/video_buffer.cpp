#include "platform/video_buffer.h"

#include <algorithm>
#include <stdexcept>

namespace vorda {

VideoBuffer::VideoBuffer(const VideoBuffer& other)
    : cursorRow(other.cursorRow),
      cursorCol(other.cursorCol),
      cells_(other.cells_ ? std::make_unique<Cells>(*other.cells_) : nullptr),
      every_(other.every_),
      bottomRowWrites_(other.bottomRowWrites_) {}

VideoBuffer& VideoBuffer::operator=(const VideoBuffer& other) {
  if (this == &other) return *this;
  if (!other.cells_) cells_.reset();
  else if (cells_) *cells_ = *other.cells_;
  else cells_ = std::make_unique<Cells>(*other.cells_);
  every_ = other.every_;
  cursorRow = other.cursorRow;
  cursorCol = other.cursorCol;
  bottomRowWrites_ = other.bottomRowWrites_;
  return *this;
}

bool VideoBuffer::operator==(const VideoBuffer& other) const {
  if (cursorRow != other.cursorRow || cursorCol != other.cursorCol) return false;
  if (!cells_ && !other.cells_) return every_ == other.every_;
  for (long i = 0; i < long(kRows * kCols); ++i)
    if (!(cellAt(i) == other.cellAt(i))) return false;
  return true;
}

void VideoBuffer::makeCells() {
  cells_ = std::make_unique<Cells>();
  cells_->fill(every_);
}

Cell& VideoBuffer::at(int row, int col) {
  if (row < 1 || row > kRows || col < 1 || col > kCols)
    throw std::out_of_range("screen cell outside 80 x 25");
  touch(row);
  return cells()[size_t((row - 1) * kCols + (col - 1))];
}

const Cell& VideoBuffer::at(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols)
    throw std::out_of_range("screen cell outside 80 x 25");
  return cells_ ? (*cells_)[size_t((row - 1) * kCols + (col - 1))] : every_;
}

void VideoBuffer::write(int row, int col, std::string_view bytes, uint8_t attr) {
  if (row < 1 || col < 1 || bytes.empty()) return;
  long offset = long(row - 1) * kCols + (col - 1);
  if (offset + long(bytes.size()) > long(kRows - 1) * kCols) touch(kRows);
  if (offset >= long(kRows * kCols)) return;
  Cells& cells = this->cells();
  for (unsigned char c : bytes) {
    if (offset >= long(cells.size())) break;
    cells[size_t(offset++)] = Cell{c, attr};
  }
}

bool VideoBuffer::holds(int row, int col, std::string_view bytes, uint8_t attr) const {
  if (row < 1 || col < 1) return true;
  long offset = long(row - 1) * kCols + (col - 1);
  for (unsigned char c : bytes) {
    if (offset >= long(kRows * kCols)) break;
    if (!(cellAt(offset++) == Cell{c, attr})) return false;
  }
  return true;
}

Cell* VideoBuffer::rowCells(int row) { return &at(row, 1); }

namespace {
struct Rect {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
};
Rect clampRect(int top, int left, int bottom, int right) {
  return Rect{std::max(top, 1), std::max(left, 1), std::min(bottom, VideoBuffer::kRows),
              std::min(right, VideoBuffer::kCols)};
}
}  // namespace

void VideoBuffer::fill(int top, int left, int bottom, int right, Cell cell) {
  Rect r = clampRect(top, left, bottom, right);
  if (r.empty()) return;
  touch(r.bottom);
  // The whole screen of one cell, before any cell is made, stays unmade.
  if (!cells_ && r.top == 1 && r.left == 1 && r.bottom == kRows && r.right == kCols) {
    every_ = cell;
    return;
  }
  // One row of the cell, copied into each row of the rectangle.
  std::array<Cell, kCols> line;
  const int width = r.right - r.left + 1;
  std::fill_n(line.begin(), width, cell);
  for (int row = r.top; row <= r.bottom; ++row) std::copy_n(line.begin(), width, &at(row, r.left));
}

void VideoBuffer::scrollUp(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  Rect r = clampRect(top, left, bottom, right);
  if (r.empty()) return;
  int height = r.bottom - r.top + 1;
  if (lines <= 0 || lines >= height) {
    fill(r.top, r.left, r.bottom, r.right, Cell{' ', attr});
    return;
  }
  const int width = r.right - r.left + 1;
  for (int row = r.top; row <= r.bottom - lines; ++row)
    std::copy_n(&at(row + lines, r.left), width, &at(row, r.left));
  fill(r.bottom - lines + 1, r.left, r.bottom, r.right, Cell{' ', attr});
}

void VideoBuffer::scrollDown(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  Rect r = clampRect(top, left, bottom, right);
  if (r.empty()) return;
  int height = r.bottom - r.top + 1;
  if (lines <= 0 || lines >= height) {
    fill(r.top, r.left, r.bottom, r.right, Cell{' ', attr});
    return;
  }
  const int width = r.right - r.left + 1;
  for (int row = r.bottom; row >= r.top + lines; --row)
    std::copy_n(&at(row - lines, r.left), width, &at(row, r.left));
  fill(r.top, r.left, r.top + lines - 1, r.right, Cell{' ', attr});
}

std::string VideoBuffer::rowText(int row) const {
  std::string text;
  text.reserve(kCols);
  for (int col = 1; col <= kCols; ++col) text.push_back(char(at(row, col).ch));
  return text;
}

}  // namespace vorda
