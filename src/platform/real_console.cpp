#include "platform/real_console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <syslog.h>

#include <cerrno>
#include <ctime>

#include "platform/cp437.h"

namespace vorda {

namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

}  // namespace

bool writeLogFile(const std::string& path, std::string_view message) {
  // No link is followed and nothing but a plain file is written: a FIFO put
  // there would otherwise hold the door (O_NONBLOCK), a device would take
  // the sysop's notes.  The mode is at most rw-r--r--, whatever the umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                  0644);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  char stamp[32] = "";
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  bool written = writeAll(fd, stamp + cp437ToUtf8(message, true) + "\n");
  return ::close(fd) == 0 && written;
}

void writeSystemLog(std::string_view message) {
  static const bool opened = [] {
    ::openlog("vorda", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  ::syslog(LOG_WARNING, "%s", cp437ToUtf8(message, true).c_str());
}

void appendToLog(const std::string& path, std::string_view message) {
  if (!writeLogFile(path, message)) writeSystemLog(message);
}

bool standardErrorIsFreeOf(const std::vector<int>& callerFds, bool controllingTerminalIsCallers) {
  struct stat err {};
  if (::fstat(STDERR_FILENO, &err) != 0) return false;
  for (int fd : callerFds) {
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && sameFile(st, err)) return false;
  }
  if (controllingTerminalIsCallers && S_ISCHR(err.st_mode)) {
    int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
      struct stat st {};
      bool same = ::fstat(tty, &st) == 0 && sameFile(st, err);
      ::close(tty);
      if (same) return false;
    }
  }
  return true;
}

void StartupReport::report(std::string_view text) const {
  // On standard error each line is shown as in vorda.log, a control
  // character as its picture: a drop file's path or a name from outside
  // must not start a sequence on the sysop's terminal.
  std::string shown;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (toStderr_) shown += cp437ToUtf8(line, true) + (end == std::string_view::npos ? "" : "\n");
    if (!line.empty()) appendToLog(logPath_, line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  if (toStderr_) writeAll(STDERR_FILENO, shown);
}

void HeadlessConsole::note(std::string_view message) {
  if (toStderr_) writeAll(STDERR_FILENO, "vorda: " + cp437ToUtf8(message, true) + "\n");
  appendToLog(logPath_, message);
}

}  // namespace vorda
