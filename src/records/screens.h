#pragma once
// The fixed screens: the title picture (and its maintenance variant) and
// the instructions.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "terminal/pc_color.h"

namespace vorda {

// The texts of rows 1..23 of a title picture, in CP437 with their colour
// codes; each is 75 or 76 characters without the codes and is drawn at
// column 3 between the shaded edges.  Both pictures are made when the door
// is built; a TitlePicture shows one of them.
class TitlePicture {
 public:
  explicit TitlePicture(bool maintenance);
  // Row r, 1..23.
  std::string_view Row(int r) const {
    return std::string_view(text_).substr(starts_[size_t(r - 1)], starts_[size_t(r)] - starts_[size_t(r - 1)]);
  }

 private:
  std::string_view text_;
  std::array<size_t, 24> starts_{};  // where each row begins, and the end
};

struct InstructionRow {
  PcColor colour;  // foreground on background 0
  char text[81];   // the text itself: no pointer to relocate at start
};
// Rows 1..19 of the instructions screen.
const std::array<InstructionRow, 19>& InstructionRows();

}  // namespace vorda
