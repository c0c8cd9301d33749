#pragma once
// The fixed screens: the title picture (and its maintenance variant) and
// the instructions.

#include <array>
#include <string>

#include "terminal/pc_color.h"

namespace vorda {

// The texts of rows 1..23 of a title picture ([0] unused), in CP437 with
// their colour codes; each is 75 or 76 characters without the codes and is
// drawn at column 3 between the shaded edges.
std::array<std::string, 24> TitleRows(bool maintenance);

struct InstructionRow {
  PcColor colour;  // foreground on background 0
  const char* text;
};
// Rows 1..19 of the instructions screen.
const std::array<InstructionRow, 19>& InstructionRows();

}  // namespace vorda
