#include "platform/files.h"

#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorda {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// A failure for the sysop: the file's full path, then the reason.
std::string describe(std::string_view path, int err) {
  return absolutePath(path) + ": " + std::strerror(err);
}

// A DOS-style name taken apart: "\" and "/" both separate, a leading drive
// letter is dropped, empty components vanish.
struct DosName {
  bool absolute = false;
  bool trailingSeparator = false;
  std::vector<std::string> parts;
};

// A name of one component, as the door's own files mostly are: no
// separator and no drive letter, so that splitDosName would make it its
// only part.
bool singleComponent(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name)
    if (c == '/' || c == '\\') return false;
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return !drive;
}

DosName splitDosName(std::string_view name) {
  DosName out;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    name.remove_prefix(2);
  auto isSep = [](char c) { return c == '/' || c == '\\'; };
  out.absolute = !name.empty() && isSep(name.front());
  out.trailingSeparator = !name.empty() && isSep(name.back());
  // Each component made at once from its bytes.
  for (size_t i = 0; i < name.size();) {
    if (isSep(name[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < name.size() && !isSep(name[end])) ++end;
    out.parts.emplace_back(name.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string joinPath(const std::string& dir, const std::string& entry) {
  if (dir.empty()) return entry;
  if (dir.back() == '/') return dir + entry;
  return dir + "/" + entry;
}

// The names in a directory ("." and ".." left out), or nothing when it
// cannot be listed.  The entries are read a small buffer at a time: the C
// library's directory stream takes 32 KB of the heap for its buffer, which
// pushes everything a start makes after it higher up the heap.
std::optional<std::vector<std::string>> listDirectory(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(16);  // a game directory's few files, without regrowing
  alignas(dirent64) char buf[1024];
  for (;;) {
    const ssize_t n = ::getdents64(fd, buf, sizeof buf);
    if (n <= 0) break;  // the end, or an error: the names read so far, as readdir() gives them
    for (ssize_t at = 0; at < n;) {
      // Each entry: its length, then its name with a terminating NUL.
      unsigned short length;
      std::memcpy(&length, buf + at + offsetof(dirent64, d_reclen), sizeof length);
      const std::string_view name(buf + at + offsetof(dirent64, d_name));
      at += length;
      if (name != "." && name != "..") names.emplace_back(name);
    }
  }
  ::close(fd);
  return names;
}

// What a name that differs from the wanted one only in case stands for.
enum class OtherCase {
  FirstOfThem,  // the first of them in byte order, so the choice is stable
  OnlyOne,      // the only one; nothing when there are several (a name from outside must denote one file)
};

// The entry of `dir` that `want` names: the exact name when it exists, else
// a name that differs from it only in case, as `otherCase` says.  When the
// exact name is there and `exact` is given, *exact is its lstat.
std::optional<std::string> otherCaseComponent(const std::string& dir, const std::string& want, OtherCase otherCase);

std::optional<std::string> matchComponent(const std::string& dir, const std::string& want,
                                          OtherCase otherCase = OtherCase::FirstOfThem,
                                          std::optional<struct stat>* exact = nullptr) {
  struct stat st;
  if (lstat(joinPath(dir, want).c_str(), &st) == 0) {
    if (exact) *exact = st;
    return want;
  }
  return otherCaseComponent(dir, want, otherCase);
}

// The entry of `dir` that differs from `want` only in case, as `otherCase`
// says (the exact name is not there).
std::optional<std::string> otherCaseComponent(const std::string& dir, const std::string& want, OtherCase otherCase) {
  auto names = listDirectory(dir);
  if (!names) return std::nullopt;
  std::optional<std::string> found;
  for (const auto& n : *names) {
    if (!equalsNoCase(n, want)) continue;
    if (found && otherCase == OtherCase::OnlyOne) return std::nullopt;
    if (!found || n < *found) found = n;
  }
  return found;
}

// The path of the first `count` components, each looked up.  *last, when
// given, is the lstat of the last component when it was there exactly as
// written, and nothing otherwise.
std::string resolveParts(const DosName& dn, size_t count, std::optional<struct stat>* last = nullptr) {
  std::string path = dn.absolute ? "/" : "";
  bool resolving = true;
  if (last) last->reset();
  for (size_t i = 0; i < count; ++i) {
    const std::string& part = dn.parts[i];
    // The component as written, unless only another case of it is there.
    std::string next = joinPath(path, part);
    if (resolving && part != "." && part != "..") {
      struct stat st;
      if (lstat(next.c_str(), &st) == 0) {
        if (last && i + 1 == count) *last = st;
      } else if (auto m = otherCaseComponent(path, part, OtherCase::FirstOfThem)) {
        next = joinPath(path, *m);
      } else {
        resolving = false;  // nothing below a missing component can match
      }
    }
    path = std::move(next);
  }
  return path;
}

// The path a DOS-style name gives with no component looked up: what
// resolvePath gives whenever every component is there as written.
std::string writtenPath(std::string_view name) {
  if (singleComponent(name)) return std::string(name);
  const DosName dn = splitDosName(name);
  std::string path = dn.absolute ? "/" : "";
  for (const std::string& part : dn.parts) path = joinPath(path, part);
  if (dn.trailingSeparator && !path.empty() && path.back() != '/') path += '/';
  return path;
}

// DOS wildcard match without regard to case: * any run of characters, ? one
// character.  Iterative with one backtrack point, so no pattern can blow up.
bool wildMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As DOS sees it, a name without an extension ends in an empty one, so
// "*.*" and "DORINFO?.*" also match "README" and "DORINFO1".
bool dosWildMatch(std::string_view pattern, std::string_view name) {
  if (wildMatch(pattern, name)) return true;
  return name.find('.') == std::string_view::npos && wildMatch(pattern, std::string(name) + ".");
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(size_t(n));
  }
  return true;
}

}  // namespace

std::string resolvePath(std::string_view name) {
  DosName dn = splitDosName(name);
  std::string path = resolveParts(dn, dn.parts.size());
  if (dn.trailingSeparator && !path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string absolutePath(std::string_view name) {
  std::string path = resolvePath(name);
  if (path.empty()) path = ".";
  // A directory is written out in full; a file keeps its own name (a link
  // stays the link the sysop made) in its directory written out in full.
  if (isDirectory(path)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
    return path;
  }
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (char* real = realpath(dir.c_str(), nullptr)) {
    std::string out = real;
    std::free(real);
    return joinPath(out, base);
  }
  return path;
}

bool sameFile(std::string_view a, std::string_view b) {
  struct stat sa, sb;
  const bool hasA = stat(resolvePath(a).c_str(), &sa) == 0, hasB = stat(resolvePath(b).c_str(), &sb) == 0;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return !hasA && !hasB && absolutePath(a) == absolutePath(b);
}

namespace {

// The one file `pattern` finds, each component looked up as `otherCase` says.
std::optional<std::string> findOneFile(std::string_view pattern, OtherCase otherCase) {
  DosName dn = splitDosName(pattern);
  if (dn.parts.empty() || dn.trailingSeparator) return std::nullopt;
  const std::string& last = dn.parts.back();
  const bool wild = std::any_of(last.begin(), last.end(), [](char c) { return c == '*' || c == '?'; });
  if (!wild) {
    // A file there under every component exactly as written is the one the
    // lookup below would find: one look at the whole path.  Anything else
    // (a component in another case, a link that leads nowhere) takes the
    // lookup a component at a time.
    std::string path = dn.absolute ? "/" : "";
    for (const std::string& part : dn.parts) path = joinPath(path, part);
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return std::nullopt;
      return path;
    }
  }
  std::string dir = dn.absolute ? "/" : "";
  for (size_t i = 0; i + 1 < dn.parts.size(); ++i) {
    const std::string& part = dn.parts[i];
    if (part == "." || part == "..") {
      dir = joinPath(dir, part);
      continue;
    }
    auto m = matchComponent(dir, part, otherCase);
    if (!m) return std::nullopt;  // nothing below a missing component can match
    dir = joinPath(dir, *m);
  }

  if (!wild) {
    if (auto m = matchComponent(dir, last, otherCase)) {
      std::string path = joinPath(dir, *m);
      if (!isDirectory(path) && access(path.c_str(), F_OK) == 0) return path;
    }
    return std::nullopt;
  }

  auto names = listDirectory(dir);
  if (!names) return std::nullopt;
  std::optional<std::string> found;
  for (const auto& n : *names) {
    // Hidden names (and the door's own temporary files) take part only
    // when the pattern asks for a leading dot.
    if (n.front() == '.' && last.front() != '.') continue;
    if (!dosWildMatch(last, n)) continue;
    std::string path = joinPath(dir, n);
    if (isDirectory(path)) continue;
    if (found) return std::nullopt;  // a second match: not exactly one
    found = path;
  }
  return found;
}

}  // namespace

std::optional<std::string> findSingleFile(std::string_view pattern) { return findOneFile(pattern, OtherCase::FirstOfThem); }

std::optional<std::string> findNamedFile(std::string_view name) { return findOneFile(name, OtherCase::OnlyOne); }

bool FEXIST(std::string_view pattern) { return findSingleFile(pattern).has_value(); }

std::string lockFileFault(std::string_view lockFileName) {
  const std::string path = resolvePath(lockFileName);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : describe(path, errno);
  // Opened as the lock opens it, for writing and never through a link, but
  // only to be closed again: nothing is locked or changed.
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return describe(path, errno);
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? "" : absolutePath(path) + ": not a regular file";
}

std::vector<std::string> filesNamedAlike(std::string_view name) {
  std::vector<std::string> found;
  DosName dn = splitDosName(name);
  if (dn.parts.empty() || dn.trailingSeparator) return found;
  const std::string& last = dn.parts.back();
  const std::string dir = resolveParts(dn, dn.parts.size() - 1);
  auto names = listDirectory(dir.empty() ? "." : dir);
  if (!names) return found;
  for (const auto& n : *names) {
    if (n.front() == '.' && last.front() != '.') continue;
    if (!dosWildMatch(last, n)) continue;
    const std::string path = joinPath(dir, n);
    if (!isDirectory(path)) found.push_back(absolutePath(path));
  }
  std::sort(found.begin(), found.end());
  return found;
}

namespace {

std::optional<std::string> readStart(std::string_view name, size_t limit, std::string* error,
                                     unsigned long long* size, bool* missing = nullptr) {
  // Not held by a FIFO or a terminal put in the file's place.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // A file that opens under its name as written is the one the lookup of
  // each component would find: one open, no look at each component first.
  std::string path = writtenPath(name);
  int fd = ::open(path.c_str(), kFlags);
  if (fd < 0) {
    path = resolvePath(name);
    fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) {
    if (missing && errno == ENOENT) *missing = true;
    else if (error) *error = describe(path, errno);
    return std::nullopt;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    if (error) *error = describe(path, err);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = S_ISDIR(st.st_mode) ? describe(path, EISDIR) : absolutePath(path) + ": not a regular file";
    return std::nullopt;
  }
  if (size) *size = st.st_size > 0 ? (unsigned long long)st.st_size : 0;
  // Read straight into the text (sized by the file, grown if it grows, never
  // past the limit): a buffer on the stack would cost the door that much
  // private memory.
  std::string content;
  size_t used = 0;
  const size_t expected = st.st_size > 0 ? size_t(st.st_size) : 0;
  content.resize(std::min(limit, expected > 0 ? expected + 1 : 4096));
  while (used < limit) {
    if (used == content.size()) content.resize(std::min(limit, content.size() * 2));
    const size_t asked = content.size() - used;
    ssize_t n = ::read(fd, content.data() + used, asked);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      if (error) *error = describe(path, err);
      return std::nullopt;
    }
    if (n == 0) break;
    used += size_t(n);
    // A read that stopped short at the size the file had when opened has
    // met its end: no further read to find nothing.  (A read cut short
    // anywhere else, or a file that grew, is read on.)
    if (size_t(n) < asked && expected > 0 && used == expected) break;
  }
  ::close(fd);
  content.resize(used);
  return content;
}

}  // namespace

std::optional<std::string> readWholeFile(std::string_view name, std::string* error) {
  return readStart(name, std::string().max_size(), error, nullptr);
}

std::optional<std::string> readFileStart(std::string_view name, size_t limit, std::string* error,
                                         unsigned long long* size) {
  return readStart(name, limit, error, size);
}

std::optional<std::string> readFileStartIfThere(std::string_view name, size_t limit, bool& missing,
                                                std::string* error, unsigned long long* size) {
  missing = false;
  return readStart(name, limit, error, size, &missing);
}

namespace {

// readFileInChunks of `path`, the file that `name` denotes.
bool readFromPath(const std::string& path, std::string_view name, const std::function<bool(std::string_view)>& sink,
                  std::string* error) {
  // Not held by a FIFO or a terminal put in the file's place.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (error) *error = describe(name, errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    if (error) *error = describe(name, err);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = S_ISDIR(st.st_mode) ? describe(name, EISDIR) : std::string(name) + ": not a plain file";
    return false;
  }
  char buf[4096];  // a page: a bigger buffer on the stack would reach deeper into it
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      if (error) *error = describe(name, err);
      return false;
    }
    if (n == 0 || !sink(std::string_view(buf, size_t(n)))) break;
  }
  ::close(fd);
  return true;
}

}  // namespace

bool readFileInChunks(std::string_view name, const std::function<bool(std::string_view)>& sink,
                      std::string* error) {
  return readFromPath(resolvePath(name), name, sink, error);
}

bool readFoundFileInChunks(const std::string& path, const std::function<bool(std::string_view)>& sink,
                           std::string* error) {
  return readFromPath(path, path, sink, error);
}

namespace {

// The file that replacing `name` writes, and its directory and entry name.
struct Target {
  std::string path, dir, base;
  std::optional<struct stat> known;  // the file's stat, when finding it gave that already
};

// Where a symbolic link whose file is missing points: the path it holds,
// through any further links, with its directory written out in full.  The
// link itself when it leads nowhere that can be named.  (Not inlined: its
// buffer would put a page into the frame of every replacement's lookup.)
[[gnu::noinline]] std::string danglingLinkTarget(const std::string& link) {
  std::string path = link;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || size_t(n) == sizeof buf) return link;
    std::string to(buf, size_t(n));
    const size_t slash = path.rfind('/');
    if (to.front() != '/' && slash != std::string::npos) to = path.substr(0, slash + 1) + to;
    path = to;
  }
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return link;
  std::string out = joinPath(real, slash == std::string::npos ? path : path.substr(slash + 1));
  std::free(real);
  return out;
}

bool replacementTarget(std::string_view name, Target& t, std::string* error) {
  std::optional<struct stat> last;
  struct stat st;
  if (singleComponent(name) && name != "." && name != ".." && lstat(std::string(name).c_str(), &st) == 0) {
    // There as written in the working directory: what the lookup would find.
    t.path = name;
    last = st;
  } else {
    const DosName dn = splitDosName(name);
    t.path = resolveParts(dn, dn.parts.size(), &last);
    if (dn.trailingSeparator && !t.path.empty() && t.path.back() != '/') {
      t.path += '/';
      last.reset();
    }
  }
  // A symbolic link (a bulletin linked into the BBS's own folders) keeps
  // pointing where it did: the file it names is the one replaced.  The
  // lookup's own look at the last component, when it made one, is the look
  // this needs.
  const bool there = last ? (st = *last, true) : lstat(t.path.c_str(), &st) == 0;
  if (there && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(t.path.c_str(), nullptr)) {
      t.path = real;
      std::free(real);
    } else if (errno == ENOENT) {
      t.path = danglingLinkTarget(t.path);  // its file set aside, or not made yet
    }
  } else if (there) {
    t.known = st;  // not a link: what lstat saw is what stat would
  }
  if (auto slash = t.path.rfind('/'); slash == std::string::npos) {
    t.dir = ".";
    t.base = t.path;
  } else {
    t.dir = slash == 0 ? "/" : t.path.substr(0, slash);
    t.base = t.path.substr(slash + 1);
  }
  if (t.base.empty()) {
    if (error) *error = describe(t.path, EISDIR);
    return false;
  }
  return true;
}

// A new temporary file beside the target, open for writing; -1 with the
// reason in *error when none can be made.
int makeTemporary(const Target& t, std::string& temp, std::string* error) {
  static unsigned counter = 0;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The name made in one buffer: ".BASE.tmp-HOST-PID-N" beside the target.
    const std::string& host = temporaryHostTag();
    temp.clear();
    temp.reserve(t.dir.size() + t.base.size() + host.size() + 32);
    if (!t.dir.empty()) {
      temp += t.dir;
      if (temp.back() != '/') temp += '/';
    }
    temp += '.';
    temp += t.base;
    temp += ".tmp-";
    temp += host;
    temp += '-';
    temp += std::to_string(getpid());
    temp += '-';
    temp += std::to_string(++counter);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0 && error) *error = describe(t.path, errno);
  return fd;
}

// Whether the existing file at `path` may be replaced (st from stat).
bool replaceable(const std::string& path, const struct stat& st, std::string* error) {
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = absolutePath(path) + ": not a regular file";
    return false;
  }
  if ((st.st_mode & 0222) == 0) {
    if (error) *error = absolutePath(path) + ": the file is read-only";
    return false;
  }
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    if (error) *error = describe(path, errno);
    return false;
  }
  return true;
}

// The target's stat: the one finding it gave, or a new look.
bool targetStat(const Target& t, struct stat& st) {
  if (t.known) {
    st = *t.known;
    return true;
  }
  return stat(t.path.c_str(), &st) == 0;
}

}  // namespace

bool canReplace(std::string_view name, std::string* error, std::string* directory) {
  Target t;
  const bool found = replacementTarget(name, t, error);
  if (directory) *directory = found ? t.dir : std::string();
  if (!found) return false;
  struct stat st;
  if (!targetStat(t, st)) return true;
  return replaceable(t.path, st, error);
}

bool canWriteBeside(std::string_view name, std::string* error, std::string* probed) {
  Target t;
  if (!replacementTarget(name, t, error)) return false;
  if (probed) *probed = t.dir;
  // Files are made there and one is renamed over the other, as replaceFile
  // will do, so that whatever would refuse it (permissions and ACLs, a
  // read-only mount, no file left to give, a quota, a security policy, a
  // file system that cannot rename) refuses now.  Both are the door's own
  // temporary names: should the process be killed here, the next start-up
  // removes what is left.
  std::string first, second;
  int err = 0;
  bool renaming = false;
  int fd = makeTemporary(t, first, nullptr);
  if (fd < 0) {
    err = errno;
  } else {
    ::close(fd);
    fd = makeTemporary(t, second, nullptr);
    if (fd < 0) {
      err = errno;
    } else {
      ::close(fd);
      if (::rename(first.c_str(), second.c_str()) != 0) {
        err = errno;
        renaming = true;
      } else {
        first.clear();
      }
      ::unlink(second.c_str());
    }
    if (!first.empty()) ::unlink(first.c_str());
  }
  if (err != 0) {
    // The directory is what refuses.
    if (error) *error = describe(t.dir, err) + (renaming ? " (renaming a file there)" : "");
    return false;
  }
  return true;
}

bool fileHolds(std::string_view name, std::string_view content) {
  const std::string path = resolvePath(name);
  // Only a regular file is opened: opening a device (a serial port) may
  // itself do something.
  struct stat before;
  if (stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) || uint64_t(before.st_size) != content.size())
    return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && st.st_ino == before.st_ino && st.st_dev == before.st_dev &&
              uint64_t(st.st_size) == content.size();
  char buffer[4096];
  for (size_t at = 0; same && at <= content.size();) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      same = n == 0 && at == content.size();
      break;
    }
    same = at + size_t(n) <= content.size() && std::memcmp(buffer, content.data() + at, size_t(n)) == 0;
    at += size_t(n);
  }
  ::close(fd);
  return same;
}

std::string replacementDirectory(std::string_view name) {
  Target t;
  return replacementTarget(name, t, nullptr) ? t.dir : std::string();
}

bool replaceFile(std::string_view name, std::string_view content, std::string* error) {
  Target t;
  if (!replacementTarget(name, t, error)) return false;
  struct stat st;
  const bool existed = targetStat(t, st);
  if (existed && !replaceable(t.path, st, error)) return false;

  std::string temp;
  int fd = makeTemporary(t, temp, error);
  if (fd < 0) return false;
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    if (error) *error = describe(t.path, err);
    return false;
  };
  if (existed) (void)fchmod(fd, st.st_mode & 07777);
  if (!writeAll(fd, content)) return fail(errno);
  if (fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    if (error) *error = describe(t.path, err);
    return false;
  }
  if (::rename(temp.c_str(), t.path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    if (error) *error = describe(t.path, err);
    return false;
  }
  // The new content is in place now; flushing the directory makes the
  // rename itself survive a power cut.  Some file systems cannot flush a
  // directory, which takes nothing from the replacement already made.
  int dfd = ::open(t.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)fsync(dfd);
    ::close(dfd);
  }
  return true;
}

namespace {

// rename() that never replaces what holds the new name: EEXIST when
// anything does.  A file system without the kernel's no-replace rename
// gets a hard link and an unlink, or, without hard links, a look first.
int renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
  if (errno == EEXIST) return EEXIST;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Renames t.path to the first free name of t.path + suffix, "-2" ... "-100".
// 0 and the name in *aside, or the error.
int moveAside(const Target& t, std::string_view suffix, std::string& aside) {
  const std::string base = t.path + std::string(suffix);
  int err = EEXIST;
  for (int n = 1; n <= 100 && err == EEXIST; ++n) {
    aside = n == 1 ? base : base + "-" + std::to_string(n);
    err = renameNoReplace(t.path, aside);
  }
  return err;
}

void flushDirectory(const std::string& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

bool replaceSettingAside(std::string_view name, std::string_view content, std::string_view suffix,
                         std::string* aside, std::string* error) {
  Target t;
  if (!replacementTarget(name, t, error)) return false;
  struct stat st;
  if (!targetStat(t, st)) {
    if (error) *error = describe(t.path, errno);
    return false;
  }
  if (!replaceable(t.path, st, error)) return false;
  std::string temp;
  int fd = makeTemporary(t, temp, error);
  if (fd < 0) return false;
  (void)fchmod(fd, st.st_mode & 07777);
  const bool written = writeAll(fd, content) && fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && written) err = errno;
  else if (written) err = 0;
  std::string moved;
  if (err == 0) err = moveAside(t, suffix, moved);
  if (err == 0 && ::rename(temp.c_str(), t.path.c_str()) != 0) {
    err = errno;
    (void)renameNoReplace(moved, t.path);  // the old file back under its name
  }
  if (err != 0) {
    ::unlink(temp.c_str());
    if (error) *error = describe(err == EEXIST && !moved.empty() ? moved : t.path, err);
    return false;
  }
  flushDirectory(t.dir);
  if (aside) *aside = moved;
  return true;
}

bool writeNewFile(std::string_view name, std::string_view content, std::string* error) {
  const std::string path = resolvePath(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = describe(path, errno);
    return false;
  }
  const bool ok = writeAll(fd, content) && fsync(fd) == 0;
  const int err = errno;
  if (::close(fd) != 0 || !ok) {
    ::unlink(path.c_str());
    if (error) *error = describe(path, ok ? errno : err);
    return false;
  }
  return true;
}

const std::string& temporaryHostTag() {
  static const std::string tag = [] {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) std::strcpy(name, "localhost");
    std::string out;
    for (const char* c = name; *c && out.size() < 32; ++c) {
      const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '.';
      out += plain ? *c : '_';
    }
    return out;
  }();
  return tag;
}

namespace {

// The writer named in a temporary file's name after ".NAME.tmp-": the host
// and the process id of "HOST-PID-N" (an empty host for the older "PID-N").
struct TemporaryWriter {
  std::string host;
  long pid = 0;
};

std::optional<TemporaryWriter> temporaryWriter(std::string_view rest) {
  auto digits = [](std::string_view d) {
    if (d.empty() || d.size() > 9) return false;
    for (char c : d)
      if (c < '0' || c > '9') return false;
    return true;
  };
  const size_t last = rest.rfind('-');
  if (last == std::string_view::npos || !digits(rest.substr(last + 1))) return std::nullopt;
  const std::string_view head = rest.substr(0, last);
  const size_t dash = head.rfind('-');
  TemporaryWriter w;
  const std::string_view pid = dash == std::string_view::npos ? head : head.substr(dash + 1);
  if (!digits(pid)) return std::nullopt;
  if (dash != std::string_view::npos) {
    w.host = std::string(head.substr(0, dash));
    if (w.host.empty()) return std::nullopt;
  }
  w.pid = std::strtol(std::string(pid).c_str(), nullptr, 10);
  return w;
}

bool processAlive(long pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

}  // namespace

std::vector<std::string> removeStaleTemporaries(const std::vector<std::string>& files, int maxAgeSeconds) {
  std::vector<std::string> removed;
  const time_t now = ::time(nullptr);
  // The files mostly share one directory: it is listed once.
  bool listed = false;
  std::string listedDir;
  std::optional<std::vector<std::string>> names;
  for (const std::string& file : files) {
    Target t;
    if (!replacementTarget(file, t, nullptr)) continue;
    if (!listed || t.dir != listedDir) {
      names = listDirectory(t.dir);
      listedDir = t.dir;
      listed = true;
    }
    if (!names) continue;
    const std::string prefix = "." + t.base + ".tmp-";
    for (const auto& n : *names) {
      if (n.size() <= prefix.size() || n.compare(0, prefix.size(), prefix) != 0) continue;
      const auto writer = temporaryWriter(std::string_view(n).substr(prefix.size()));
      if (!writer) continue;
      const std::string path = joinPath(t.dir, n);
      if (std::find(removed.begin(), removed.end(), path) != removed.end()) continue;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      const bool old = now - st.st_mtime > maxAgeSeconds;
      const bool writerGone = writer->host == temporaryHostTag() && !processAlive(writer->pid);
      if (!old && !writerGone) continue;
      if (::unlink(path.c_str()) == 0) removed.push_back(path);
    }
  }
  return removed;
}

bool removeFile(std::string_view name, std::string* error) {
  std::string path = resolvePath(name);
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  if (error) *error = describe(path, errno);
  return false;
}

std::vector<std::string> splitLines(std::string_view content) {
  const std::vector<std::string_view> views = splitLineViews(content);
  return std::vector<std::string>(views.begin(), views.end());
}

namespace {

// Where the line from `from` on ends: the first CR or LF, or the end.
// Sixteen bytes at a time where the processor has the instructions for it.
size_t lineEnd(std::string_view content, size_t from) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; from + 16 <= content.size(); from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(content.data() + from));
    const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (found != 0) return from + size_t(__builtin_ctz(unsigned(found)));
  }
#endif
  while (from < content.size() && content[from] != '\r' && content[from] != '\n') ++from;
  return from;
}

}  // namespace

std::vector<std::string_view> splitLineViews(std::string_view content) {
  std::vector<std::string_view> lines;
  lines.reserve(16);  // the door's own text files: a few lines, taken in one allocation
  size_t i = 0;
  const size_t size = content.size();
  while (i < size) {
    // The content is scanned once, whatever its line ends.
    const size_t end = lineEnd(content, i);
    lines.emplace_back(content.substr(i, end - i));
    if (end == size) break;  // the last line, with no line end
    i = end + 1;
    if (content[end] == '\r' && i < size && content[i] == '\n') ++i;
  }
  return lines;
}

FileLock::FileLock(std::string_view lockFileName) {
  // The lock file is nearly always there under its name as written, which
  // then is the one the lookup of each component would find: opened at once.
  // Otherwise it is looked up, and made under the name found.
  std::string path = writtenPath(lockFileName);
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    path = resolvePath(lockFileName);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
  }
  path_ = std::move(path);
  if (fd < 0) {
    error_ = describe(path_, errno);
    return;
  }
  // Whoever can open the lock file can hold it, and every node then waits:
  // an earlier door made it readable by all.  The door's own file is made
  // private to its user and group; another user's is left as it is (only
  // its owner may change it).
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0007) != 0)
    (void)fchmod(fd, st.st_mode & 07770);
  fd_ = fd;
  TryAgain();
}

std::string FileLock::path() const { return absolutePath(path_); }

bool FileLock::TryAgain() {
  if (held_) return true;
  if (fd_ < 0) return false;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file
  int err = 0;
  while (fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
    err = errno;
    if (err != EINTR) break;
    err = 0;
  }
  if (err == 0) {
    held_ = true;
    busy_ = false;
    error_.clear();
    return true;
  }
  if (err == EAGAIN || err == EACCES) {
    busy_ = true;
    error_ = "held by another process";
    struct flock who;
    std::memset(&who, 0, sizeof who);
    who.l_type = F_WRLCK;
    who.l_whence = SEEK_SET;
    // A holder's process is known for a lock of the classic kind only.
    if (fcntl(fd_, F_GETLK, &who) == 0 && who.l_type != F_UNLCK && who.l_pid > 0)
      error_ += " (process " + std::to_string(who.l_pid) + ")";
    return false;
  }
  // No lock can be had at all (ENOLCK on a network file system, a file
  // system without locks): no try will do better.
  busy_ = false;
  error_ = describe(path_, err);
  ::close(fd_);
  fd_ = -1;
  return false;
}

FileLock::~FileLock() {
  // Closing the only descriptor of the open file description releases the
  // lock; the lock file itself stays for the next holder.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vorda
