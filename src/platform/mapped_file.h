#pragma once
// A file's content mapped into memory, read only: reading a few lines of a
// large sorted file touches only the pages that hold them.  Names are
// DOS-style, as for the other file helpers.

#include <optional>
#include <string>
#include <string_view>

namespace vorda {

class MappedFile {
 public:
  // The file mapped, or nothing (with the reason in *error).
  static std::optional<MappedFile> open(std::string_view name, std::string* error = nullptr);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view content() const { return {static_cast<const char*>(data_), size_}; }

 private:
  MappedFile(void* data, size_t size) : data_(data), size_(size) {}

  void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace vorda
