#include "platform/real_console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/cp437.h"

namespace vorda {

namespace {

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

}  // namespace

void appendToLog(const std::string& path, std::string_view message) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char stamp[32] = "";
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  writeAll(fd, stamp + cp437ToUtf8(message, false) + "\n");
  ::close(fd);
}

bool standardErrorIsFreeOf(const std::vector<int>& callerFds) {
  struct stat err {};
  if (::fstat(STDERR_FILENO, &err) != 0) return false;
  for (int fd : callerFds) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) continue;
    if (st.st_dev == err.st_dev && st.st_ino == err.st_ino) return false;
    if (S_ISCHR(st.st_mode) && S_ISCHR(err.st_mode) && st.st_rdev == err.st_rdev) return false;
  }
  return true;
}

void HeadlessConsole::note(std::string_view message) {
  if (toStderr_) writeAll(STDERR_FILENO, "vorda: " + cp437ToUtf8(message, false) + "\n");
  appendToLog(logPath_, message);
}

}  // namespace vorda
