#include "platform/console_fit.h"

#include <algorithm>

namespace vorda {

namespace {

constexpr int kTextRows = 23;
constexpr int kBannerRow = 24;
constexpr int kStatusRow = 25;

bool insideMark(int col) {
  return col >= StatusRowFolder::kMarkCol && col < StatusRowFolder::kMarkCol + StatusRowFolder::kMarkWidth;
}

}  // namespace

ConsoleFit consoleFitFor(int rows, int cols) {
  if (rows < kConsoleLeastRows || cols < kConsoleLeastCols) return ConsoleFit::kTooSmall;
  return rows < VideoBuffer::kRows ? ConsoleFit::kOneStatusRow : ConsoleFit::kWhole;
}

VideoBuffer StatusRowFolder::fold(const VideoBuffer& screen) {
  // A change of row 24 outside the mark's columns is the banner drawn anew
  // (the status bar redrawn, the screen cleared): that is the banner now.
  bool redrawn = !seen_;
  for (int c = 1; c <= VideoBuffer::kCols && !redrawn; ++c)
    redrawn = !insideMark(c) && !(screen.at(kBannerRow, c) == banner_[c - 1]);
  if (redrawn) {
    for (int c = 1; c <= VideoBuffer::kCols; ++c) banner_[c - 1] = screen.at(kBannerRow, c);
    seen_ = true;
  }
  bool marked = false;
  for (int c = kMarkCol; c < kMarkCol + kMarkWidth && !marked; ++c)
    marked = !(screen.at(kBannerRow, c) == banner_[c - 1]);

  VideoBuffer folded = screen;
  for (int c = 1; c <= VideoBuffer::kCols; ++c) {
    const bool fromMark = marked && insideMark(c);
    folded.at(kBannerRow, c) = screen.at(fromMark ? kBannerRow : kStatusRow, c);
  }
  folded.fill(kStatusRow, 1, kStatusRow, VideoBuffer::kCols, Cell{});
  if (folded.cursorRow > kTextRows) folded.cursorRow = kBannerRow;
  return folded;
}

std::vector<std::string> consoleTooSmallLines(int rows, int cols) {
  auto size = [](int c, int r) { return std::to_string(c) + " x " + std::to_string(r); };
  // Word by word into lines of at most `cols` characters; a size is one
  // word, and a word longer than a line is cut.
  const std::string words[] = {"VORDA", "needs", "a", "console", "of", size(kConsoleLeastCols, kConsoleLeastRows),
                               "or", "more;", "this", "one", "is", size(cols, rows) + ".", "The", "call", "goes",
                               "on:", "make", "the", "window", "larger", "to", "see", "it."};
  std::vector<std::string> lines;
  std::string line;
  const size_t width = size_t(std::max(cols, 1));
  for (std::string word : words) {
    if (word.size() > width) word.resize(width);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  if (int(lines.size()) > rows) lines.resize(size_t(std::max(rows, 0)));
  return lines;
}

std::string consoleTooSmallNote(int rows, int cols) {
  return "the console terminal is " + std::to_string(cols) + " x " + std::to_string(rows) + ", smaller than the " +
         std::to_string(kConsoleLeastCols) + " x " + std::to_string(kConsoleLeastRows) +
         " it needs: the screen is not shown there until it is made larger";
}

}  // namespace vorda
