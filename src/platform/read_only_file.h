#pragma once
// A regular file opened for reading at chosen offsets: a lookup in a large
// sorted file reads the few bytes it needs into a buffer of its own, and
// costs no mapping of the file (whose page faults and unmapping cost more
// than the reads).  Names are DOS-style, as for the other file helpers.

#include <optional>
#include <string>
#include <string_view>

namespace vorda {

class ReadOnlyFile {
 public:
  // The file opened, or nothing (with the reason, naming the file, in
  // *error).  A FIFO, a device or a directory in its place is refused at
  // once, never waited on.
  static std::optional<ReadOnlyFile> open(std::string_view name, std::string* error = nullptr);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // The file's size as it stood when opened.
  size_t size() const { return size_; }

  // Reads up to `length` bytes from `offset` into `buffer`: the number
  // read, fewer than asked only where the file ends; nothing (with the
  // system's reason in *error) when the read fails.
  std::optional<size_t> readAt(size_t offset, char* buffer, size_t length, std::string* error = nullptr) const;

 private:
  ReadOnlyFile(int fd, size_t size) : fd_(fd), size_(size) {}

  int fd_ = -1;
  size_t size_ = 0;
};

}  // namespace vorda
