#pragma once
// File helpers: the only way the door reaches the file system.
//
// Names are DOS-style as sysops write them in configurations: "\" is taken
// as a separator like "/", a drive letter ("C:") is ignored, and each
// component is matched without regard to case, an exact match preferred,
// so "VORDA.DAT", "vorda.DAT" and "Vorda.dat" name the same file.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorda {

// The path on this system that a DOS-style name denotes.  Components that
// match nothing are kept as written (after the separator change), so a file
// that does not exist yet is created under the name given.
std::string resolvePath(std::string_view name);

// The path of what `name` denotes written out in full, for messages to the
// sysop: absolute, with the links of its directories resolved.
std::string absolutePath(std::string_view name);

// Whether two names denote one file: both there and the same file (through
// links of either kind), or neither there and the same full path.
bool sameFile(std::string_view a, std::string_view b);

// True only when exactly one directory entry matches the file pattern;
// the last component may hold the DOS wildcards * and ?, matched without
// regard to case.
bool FEXIST(std::string_view pattern);

// The path of the one file that FEXIST finds, or nothing when it finds none
// or more than one.  A name without wildcards is the file resolvePath names,
// so two names that differ only in case still find the exact one.
// Directories and, unless the pattern starts with a dot, hidden names never
// match.
std::optional<std::string> findSingleFile(std::string_view pattern);

// The one file a name given by someone else (the BBS's drop-file path)
// denotes: each component exactly as written when that entry exists,
// otherwise the one entry that differs from it only in case.  Two or more
// such entries and no exact one denote nothing: the door never guesses
// which of them was meant.  The last component may hold the DOS wildcards,
// as for FEXIST.
std::optional<std::string> findNamedFile(std::string_view name);

// Every file a name (or pattern) could mean when its last component is
// matched without regard to case, in byte order: what the sysop is shown
// when findNamedFile finds no single one.
std::vector<std::string> filesNamedAlike(std::string_view name);

// Why the lock file could not be opened as FileLock opens it (a symbolic
// link, a directory, no write permission), without locking, making or
// changing anything; empty when it can be, or is not there yet (then it is
// made beside the game's other files).
std::string lockFileFault(std::string_view lockFileName);

// The whole content of a regular file, or nothing (with the reason in
// *error); a FIFO, a device or a directory in its place is refused at once.
std::optional<std::string> readWholeFile(std::string_view name, std::string* error = nullptr);

// The start of a regular file: its first `limit` bytes, or all of it when it
// is shorter, so that a file of any size costs at most `limit` bytes.
// *size, when given, is the file's size as it stood when opened (a sparse
// file's too, which takes nothing to find).  Fails as readWholeFile does.
std::optional<std::string> readFileStart(std::string_view name, size_t limit, std::string* error = nullptr,
                                         unsigned long long* size = nullptr);
// The same for a file that is mostly not there: when no file has its name
// (as written, nor as looked up), *missing is set and *error is left as it
// was, with no words made for a failure nobody is told of.
std::optional<std::string> readFileStartIfThere(std::string_view name, size_t limit, bool& missing,
                                                std::string* error = nullptr, unsigned long long* size = nullptr);

// Hands a file's content to `sink` piece by piece, from the start, until the
// file ends or `sink` returns false; the file is never held whole.  False
// (with the reason in *error) when it cannot be opened or read.
bool readFileInChunks(std::string_view name, const std::function<bool(std::string_view)>& sink,
                      std::string* error = nullptr);
// The same for a path that findNamedFile or findSingleFile gave: it is
// opened as it stands, its components not looked up again.
bool readFoundFileInChunks(const std::string& path, const std::function<bool(std::string_view)>& sink,
                           std::string* error = nullptr);

// Replaces the file as a whole: writes a temporary file in the same
// directory, flushes it to disk, renames it over the old one and flushes the
// directory.  A new file is made with mode 0644 at most (less as the umask
// says); a replaced one keeps its mode.  Only a regular file is replaced,
// and never one that is read-only (no write permission bit, or none for this
// process): the sysop made it so on purpose.  On failure the old file is
// left as it was, the temporary file is removed, and the reason, naming the
// path, is in *error.
bool replaceFile(std::string_view name, std::string_view content, std::string* error = nullptr);

// True when `name` is a regular file that holds exactly `content`; no
// more of it is read than that.  A file that would be replaced by the same
// bytes need not be written at all.
bool fileHolds(std::string_view name, std::string_view content);

// Whether replaceFile could make its temporary file beside `name` and
// rename it: makes two files there under the door's temporary names,
// renames one over the other and removes it.  False (the reason, naming the
// directory, in *error) when the directory cannot take one or cannot
// rename.  *probed, when given, is set to the directory tried.
bool canWriteBeside(std::string_view name, std::string* error = nullptr, std::string* probed = nullptr);

// The directory in which replaceFile makes its temporary file for `name`:
// its own, or the one a symbolic link in its place points into.
std::string replacementDirectory(std::string_view name);

// Whether replaceFile would replace an existing `name`; true when there is
// no such file.  False (the reason in *error) for a read-only file or one
// that is not a regular file.  *directory, when given, is set to
// replacementDirectory(name).
bool canReplace(std::string_view name, std::string* error = nullptr, std::string* directory = nullptr);

// replaceFile, with the old file set aside instead of dropped: it is
// renamed (never copied) to its name followed by `suffix`, or by `suffix`
// and "-2", "-3" and so on up to "-100", the first name that nothing holds
// (no file, directory or symbolic link, dangling or not), in the directory
// of the file that `name` denotes (the one a symbolic link in its place
// points to); nothing is ever replaced by it.  The new content is written
// and flushed (with the old file's mode) before the old file is renamed,
// and takes its name at once after.  *aside is the path the old file now
// has.  On failure the old file is under its own name, and the reason is
// in *error.
bool replaceSettingAside(std::string_view name, std::string_view content, std::string_view suffix,
                         std::string* aside, std::string* error = nullptr);

// Writes a file that must not exist yet (never replacing anything, not
// following a link), mode 0644 at most, flushed to disk.
bool writeNewFile(std::string_view name, std::string_view content, std::string* error = nullptr);

// This machine's name as replaceFile puts it into a temporary file's name
// (".NAME.tmp-HOST-PID-N"): the host name, with any byte other than a
// letter, a digit or a dot as "_", at most 32 of them.
const std::string& temporaryHostTag();

// The temporary files that replaceFile leaves beside each of `files` when
// the process is killed between making one and renaming it are removed,
// but only when their writer is certainly gone: one made on this host
// whose process is gone, or any older than `maxAgeSeconds` (the only test
// for one of another host sharing the directory, whose processes cannot be
// seen from here, and for a name without a host).  Nothing else is touched,
// whatever its name: only the temporary names of `files` are looked at.
// Gives the paths removed.
std::vector<std::string> removeStaleTemporaries(const std::vector<std::string>& files, int maxAgeSeconds);

// Deletes a file; true when it is gone afterwards (also when it never was).
bool removeFile(std::string_view name, std::string* error = nullptr);

// The lines of a text file's content: CR LF, LF and CR each end a line; the
// line ends are not part of the lines; a last line without an end counts.
std::vector<std::string> splitLines(std::string_view content);
// The same lines as views into `content`, for a reader that copies none.
std::vector<std::string_view> splitLineViews(std::string_view content);

// An exclusive lock on a lock file that is never renamed or deleted, held
// while the object lives.  Several door processes (the nodes of a BBS) that
// lock the same file take turns; a holder that crashes releases it at once.
// Nothing here waits: a lock another holder has is tried again with
// TryAgain(), as often as the caller's own bounded wait allows.
class FileLock {
 public:
  // Opens the lock file and tries once for the lock.  A new lock file is
  // made with mode 0660 at most (less as the umask says); one of this
  // process's user that others may read or write (an earlier door made it
  // 0644) loses those bits, so no other user can open it and hold it.  A
  // symbolic link in its place is refused, never followed.
  explicit FileLock(std::string_view lockFileName);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // True when the lock is held now; while busy(), one more try.
  bool TryAgain();

  bool held() const { return held_; }
  // Another holder has the lock: a later try may be granted.  Not held and
  // not busy: the lock cannot be had at all (error() says why).
  bool busy() const { return busy_; }
  // Why the lock is not held: for a busy lock, that another process holds
  // it (which one, when the system says); otherwise the reason, naming the
  // lock file.
  const std::string& error() const { return error_; }
  // The lock file's full path, for messages (worked out only for one).
  std::string path() const;

 private:
  int fd_ = -1;
  bool held_ = false;
  bool busy_ = false;
  std::string path_;  // as opened
  std::string error_;
};

}  // namespace vorda
