#include "records/data_file.h"

#include "platform/files.h"
#include "records/dates.h"
#include "records/letters.h"

namespace vorda {

DataFile ReadDataFile(std::string_view path, size_t limit) {
  DataFile file;
  if (auto content = readFileStart(path, limit, &file.error, &file.size)) {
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

DataFile ReadScoreFile(std::string_view path) { return ReadDataFile(path, kScoreFileSize + 1); }

DataFile ReadLettersFile(std::string_view path) { return ReadDataFile(path, kLettersFileSize + 1); }

std::string DataPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string path(dir);
  if (path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  return path;
}

std::string DamagedSuffix(double now) { return ".damaged-" + StampText(now); }

}  // namespace vorda
