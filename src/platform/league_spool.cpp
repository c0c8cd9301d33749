/*
 * Thin wrappers over POSIX calls that list, make, measure, move and append to files, plus a flag
 * whose existence on disk is the lock. Failures that carry a reason are worded by one helper,
 * which puts the path and the system's error text into the caller's string. Nothing here waits or
 * retries: a flag already present is reported at once through held() and error().
 */
#include "platform/league_spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorda {
namespace {

// Returns false in every case, so a caller can report and return in one statement; `err` is a copy
// of errno taken before the strings are built.
bool fail(std::string* error, std::string_view what, std::string_view path, int err) {
  if (error) *error = std::string(what) + " " + std::string(path) + ": " + std::strerror(err);
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> listRegularFiles(std::string_view dir, std::string* error) {
  const std::string path(dir.empty() ? "." : dir);
  DIR* d = ::opendir(path.c_str());
  if (!d) {
    fail(error, "cannot read the folder", path, errno);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st{};
    // Links are not followed, so a symbolic link to a file is left out, as is an entry that
    // vanished since readdir.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

bool makeFolder(std::string_view dir, std::string* error) {
  std::string path(dir);
  // Makes each prefix in turn: "a/b/c" gives "a", "a/b", "a/b/c". Starting at 1 keeps a leading
  // "/" from yielding an empty part.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return fail(error, "cannot make the folder", part, errno);
  }
  // EEXIST also comes from a plain file of that name, so the end result is checked.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(error, "cannot make the folder", path, ENOTDIR);
  return true;
}

bool moveFileAside(std::string_view from, std::string_view to, std::string* error) {
  const std::string a(from), b(to);
  // A hard link never replaces a file of that name; the old name goes after.
  if (::link(a.c_str(), b.c_str()) != 0) return fail(error, "cannot move " + a + " to", b, errno);
  // Until this call the file has both names, so stopping in between loses no content.
  if (::unlink(a.c_str()) != 0) return fail(error, "cannot remove", a, errno);
  return true;
}

bool regularFolder(std::string_view path) {
  struct stat st{};
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<long long> regularFileSize(std::string_view path) {
  struct stat st{};
  if (::lstat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return (long long)st.st_size;
}

BusyFlag::BusyFlag(std::string path) : path_(std::move(path)) {
  // O_EXCL makes test and creation one step; when another holder's flag exists, held_ stays false
  // and the destructor leaves that flag alone.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    fail(&error_, "cannot make the busy flag", path_, errno);
    return;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  [[maybe_unused]] const ssize_t n = ::write(fd, pid.data(), pid.size());
  ::close(fd);
  held_ = true;
}

BusyFlag::~BusyFlag() {
  if (held_) ::unlink(path_.c_str());
}

bool appendLine(std::string_view path, std::string_view line, std::string* error) {
  const std::string p(path);
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail(error, "cannot open", p, errno);
  std::string text(line);
  text += '\n';
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
  // Saved first, since close may change errno.
  const int err = errno;
  ::close(fd);
  return ok || fail(error, "cannot write", p, err);
}

}  // namespace vorda
