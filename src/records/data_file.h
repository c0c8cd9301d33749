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

// Keeps a damaged data file's content as it was found, beside it, under a
// name that says so and when: "VORDA.ply.damaged-20250311-120000", then
// "-2", "-3" and so on, so that an earlier copy is never overwritten.
// Gives the copy's path, or "" with the reason in *error.
std::string KeepDamagedCopy(std::string_view path, std::string_view content, double now,
                            std::string* error = nullptr);

}  // namespace vorda
