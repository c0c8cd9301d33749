#pragma once
// Reading one of the door's data files, telling a file that is not there
// from one that is there but cannot be read.

#include <string>
#include <string_view>

#include "records/score_file.h"

namespace vorda {

struct DataFile {
  FileState state = FileState::Missing;
  std::string content;          // the file's start, as far as its reader reads
  unsigned long long size = 0;  // the file's own size, however much of it was read
  std::string error;
};

// The first `limit` bytes of a data file: its format's length and one byte
// more, so that a file too long is seen to be without being read whole.
DataFile ReadDataFile(std::string_view path, size_t limit);
// The score file (4,275 bytes) and the letters file (7 lines of 189), read
// so far.
DataFile ReadScoreFile(std::string_view path);
DataFile ReadLettersFile(std::string_view path);

// `name` inside `dir` ("" is the working directory).
std::string DataPath(std::string_view dir, std::string_view name);

// The name a damaged data file is set aside under, after its own: when it
// was found, as in ".damaged-20250311-120000" (then "-2", "-3" and so on,
// so that an earlier one is never replaced).
std::string DamagedSuffix(double now);


}  // namespace vorda
