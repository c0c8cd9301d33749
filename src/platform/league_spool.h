#pragma once
// What the league needs of the file system beyond the door's own files:
// the folders the mailer reads and fills (its outbound and inbound), the
// busy flags by which it and the door take turns on a node's outbound, and
// the folder where refused files are set aside.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorda {

// The names of the regular files in `dir` (no dot files), sorted; nothing
// when the folder cannot be read (the reason in *error).
std::optional<std::vector<std::string>> listRegularFiles(std::string_view dir, std::string* error = nullptr);

// Makes the folder (and its parents) when it is not there; mode 0755 at most.
bool makeFolder(std::string_view dir, std::string* error = nullptr);

// Moves a file to `to` on the same file system, never replacing a file there.
bool moveFileAside(std::string_view from, std::string_view to, std::string* error = nullptr);

// Whether the path is a folder.
bool regularFolder(std::string_view path);

// The size of a regular file, or nothing.
std::optional<long long> regularFileSize(std::string_view path);

// A busy flag of the outbound (NAME.bsy): made only when no other holder
// (the mailer in a session with that node, another run of the door) has
// one, and removed when the object goes.  While it is held nobody else
// reads or changes that node's outbound files.
class BusyFlag {
 public:
  explicit BusyFlag(std::string path);
  ~BusyFlag();
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  bool held() const { return held_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  bool held_ = false;
  std::string error_;
};

// Adds a line (LF-ended) to the end of a text file, making it when needed;
// the file is flushed to disk before this returns.
bool appendLine(std::string_view path, std::string_view line, std::string* error = nullptr);

}  // namespace vorda
