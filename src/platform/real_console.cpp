#include "platform/real_console.h"

#include <fcntl.h>
#include <sys/file.h>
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

namespace {

// The log file opened for a note, or -1.  No link is followed and nothing
// but a plain file of one name is written: a FIFO put there would
// otherwise hold the door (O_NONBLOCK), a device would take the sysop's
// notes, and a hard link would put them into another file.  The mode is at
// most rw-r--r--, whatever the umask.
int openLog(const std::string& path, struct stat& st) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                  0644);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A log past its bound becomes path.1 (the one older generation, which it
// replaces) under a lock on the log itself, so that two doors never both
// rotate: the second finds the name holding another file by then.  True
// when `fd` is still the file to write; false when it was rotated (by this
// door or another) and the name must be opened again.
bool keepWriting(const std::string& path, int fd) {
  if (::flock(fd, LOCK_EX) != 0) return true;  // no lock: no rotation, the note still written
  struct stat mine {}, named {};
  bool same = ::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
              mine.st_ino == named.st_ino;
  if (same && mine.st_size >= off_t(kLogRotateBytes)) same = ::rename(path.c_str(), (path + ".1").c_str()) != 0;
  ::flock(fd, LOCK_UN);
  return same;
}

}  // namespace

bool writeLogFile(const std::string& path, std::string_view message) {
  struct stat st {};
  int fd = openLog(path, st);
  if (fd >= 0 && st.st_size >= off_t(kLogRotateBytes) && !keepWriting(path, fd)) {
    ::close(fd);
    fd = openLog(path, st);
  }
  if (fd < 0) return false;
  char stamp[32] = "";
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  // Every control byte of the note, a line end too, is its picture: one
  // note is one line.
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

void StartupReport::report(std::string_view text, const std::vector<std::string>* notes) const {
  // On standard error each line is shown as in vorda.log, a control
  // character as its picture: a drop file's path or a name from outside
  // must not start a sequence on the sysop's terminal.
  if (toStderr_) {
    std::string shown;
    for (std::string_view rest = text; !rest.empty();) {
      const size_t end = rest.find('\n');
      shown += cp437ToUtf8(rest.substr(0, end), true) + (end == std::string_view::npos ? "" : "\n");
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    writeAll(STDERR_FILENO, shown);
  }
  if (notes) {
    for (const std::string& note : *notes) appendToLog(logPath_, note);
    return;
  }
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty()) appendToLog(logPath_, line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

void HeadlessConsole::note(std::string_view message) {
  if (toStderr_) writeAll(STDERR_FILENO, "vorda: " + cp437ToUtf8(message, true) + "\n");
  appendToLog(logPath_, message);
}

}  // namespace vorda
