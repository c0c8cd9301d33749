#pragma once
// Reading one of the door's data files, telling a file that is not there
// from one that is there but cannot be read.

#include <string>
#include <string_view>

#include "records/score_file.h"

namespace vorda {

struct DataFile {
  FileState state = FileState::Missing;
  std::string content;
  std::string error;
};

DataFile ReadDataFile(std::string_view path);

// `name` inside `dir` ("" is the working directory).
std::string DataPath(std::string_view dir, std::string_view name);

}  // namespace vorda
