#include "platform/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.h"

namespace vorda {

namespace {

std::optional<ReadOnlyFile> failed(std::string_view name, int err, std::string* error) {
  // The file as opened, in full, with this system's separators.
  if (error) *error = absolutePath(name) + ": " + std::strerror(err);
  return std::nullopt;
}

}  // namespace

std::optional<ReadOnlyFile> ReadOnlyFile::open(std::string_view name, std::string* error) {
  const std::string path = resolvePath(name);
  // Not held by a FIFO or a terminal put in the file's place.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return failed(name, errno, error);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    const mode_t mode = st.st_mode;
    ::close(fd);
    if (S_ISDIR(mode)) return failed(name, EISDIR, error);
    if (mode != 0 && !S_ISREG(mode)) {
      if (error) *error = absolutePath(name) + ": not a plain file";
      return std::nullopt;
    }
    return failed(name, err, error);
  }
  return ReadOnlyFile(fd, st.st_size > 0 ? size_t(st.st_size) : 0);
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<size_t> ReadOnlyFile::readAt(size_t offset, char* buffer, size_t length, std::string* error) const {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd_, buffer + done, length - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;  // the file ends here (it may have shrunk since it was opened)
    done += size_t(n);
  }
  return done;
}

}  // namespace vorda
