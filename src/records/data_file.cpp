#include "records/data_file.h"

#include "platform/files.h"
#include "records/dates.h"

namespace vorda {

DataFile ReadDataFile(std::string_view path) {
  DataFile file;
  if (auto content = readWholeFile(path, &file.error)) {
    file.state = FileState::Read;
    file.content = std::move(*content);
    file.error.clear();
  } else {
    // FEXIST finds a file that is there under any spelling of its name; a
    // read that fails on such a file is a fault, not an absence.
    file.state = FEXIST(path) ? FileState::Unreadable : FileState::Missing;
  }
  return file;
}

std::string DataPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string path(dir);
  if (path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  return path;
}

std::string KeepDamagedCopy(std::string_view path, std::string_view content, double now, std::string* error) {
  const std::string base = resolvePath(path) + ".damaged-" + StampText(now);
  std::string why;
  for (int n = 1; n <= 100; ++n) {
    const std::string copy = n == 1 ? base : base + "-" + std::to_string(n);
    if (writeNewFile(copy, content, &why)) return copy;
    if (FEXIST(copy)) continue;  // an earlier copy: try the next name
    break;
  }
  if (error) *error = why;
  return {};
}

}  // namespace vorda
