#pragma once
// Readable failure messages for score-file records.

#include <ostream>

#include "records/score_file.h"

namespace vorda {

inline void PrintTo(const PlayerRecord& r, std::ostream* os) {
  *os << "{\"" << r.Name << "\", WeekOf " << r.WeekOf << ", Points " << r.Points << ", Score " << r.Score
      << ", LastOn " << r.LastOn << ", \"" << r.DayFlags << "\"}";
}

}  // namespace vorda
