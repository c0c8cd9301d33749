#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "fake/unprivileged.h"

namespace fs = std::filesystem;
using namespace vorda;

namespace {

// A fresh directory that is also the working directory while a test runs,
// so that bare names resolve inside it.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vorda-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void write(const fs::path& p, std::string_view content) {
    fs::create_directories(p.parent_path().empty() ? fs::path(".") : p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_, old_;
};

TEST_F(FilesTest, ResolvePathMatchesDosNamesOnThisFileSystem) {
  write("Door.Sys", "x");
  write("Dict/A1.dic", "x");
  write("Case.txt", "x");
  write("CASE.TXT", "x");

  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"door.sys", "Door.Sys"},
      {"DICT\\a1.DIC", "Dict/A1.dic"},
      {"c:dict/A1.dic", "Dict/A1.dic"},        // drive letter ignored, still relative
      {"Case.txt", "Case.txt"},                // exact match preferred ...
      {"CASE.TXT", "CASE.TXT"},                // ... over a case-insensitive one
      {"case.Txt", "CASE.TXT"},                // neither exact: the first in byte order
      {"dict\\", "Dict/"},                     // a trailing separator stays
      {"MISSING\\New.Txt", "MISSING/New.Txt"},  // unmatched components kept as written
      {"Dict\\.\\new.TXT", "Dict/./new.TXT"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(resolvePath(c.name), c.expected) << c.name;

  std::string dosAbsolute = "C:" + dir_.string() + "\\DICT\\a1.dic";
  std::replace(dosAbsolute.begin(), dosAbsolute.end(), '/', '\\');
  EXPECT_EQ(resolvePath(dosAbsolute), (dir_ / "Dict/A1.dic").string());
}

// A directory whose listing takes many reads: every name is still found in
// another case, and a pattern still sees every entry.
TEST_F(FilesTest, NamesInALargeDirectoryAreAllFound) {
  constexpr int kFiles = 300;
  auto nameOf = [](int i) { return "Entry-" + std::to_string(i) + "-" + std::string(40, 'x') + ".Dat"; };
  for (int i = 0; i < kFiles; ++i) write(nameOf(i), "x");
  write("last.one", "x");
  for (int i = 0; i < kFiles; ++i) {
    std::string upper = nameOf(i);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    ASSERT_EQ(resolvePath(upper), nameOf(i));
  }
  EXPECT_TRUE(FEXIST("LAST.*"));
  EXPECT_FALSE(FEXIST("ENTRY-*.DAT"));  // 300 matches count as missing
  EXPECT_EQ(findSingleFile("entry-299-*"), nameOf(299));
}

TEST_F(FilesTest, FexistIsTrueForExactlyOneMatch) {
  write("dorinfo1.def", "x");
  write("Door.Sys", "x");
  write("sf1.dat", "x");
  write("SF2.DAT", "x");
  write("README", "x");
  write(".hidden.def", "x");
  write("Sub/Chain.txt", "x");
  fs::create_directory("door.dir");

  struct Case {
    const char* pattern;
    bool expected;
  } cases[] = {
      {"DOOR.SYS", true},
      {"door.sys", true},
      {"c:door.sys", true},
      {"DORINFO*.DEF", true},
      {"DORINFO?.DEF", true},
      {"dorinfo??.def", false},
      {"SF*.DAT", false},      // two matches count as missing
      {"SF?.DAT", false},
      {"sf1.*", true},
      {"READ*.*", true},       // a name without extension has an empty one
      {"*.DEF", true},         // hidden names take no part in "*"
      {"door.*", true},        // the directory door.dir is no file
      {"DOOR.DIR", false},
      {"SUB\\CHAIN.TXT", true},
      {"sub\\c*.txt", true},
      {"NOWHERE\\*.TXT", false},
      {"NOSUCH.SYS", false},
      {"SUB\\", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FEXIST(c.pattern), c.expected) << c.pattern;

  EXPECT_EQ(findSingleFile("dorinfo*.DEF"), "dorinfo1.def");
  EXPECT_EQ(findSingleFile("sub\\C*"), "Sub/Chain.txt");
}

TEST_F(FilesTest, FindNamedFileTakesTheNameAsGivenElseItsOneMatchInAnotherCase) {
  write("node1/door.sys", "the caller");
  write("node1/DOOR.SYS", "a stale caller");
  write("node2/DOOR32.SYS", "x");
  write("Node3/dorinfo1.def", "x");
  write("dup/x.sys", "x");
  write("Dup/x.sys", "x");
  struct Case {
    const char* name;
    const char* found;  // "": nothing
  } cases[] = {
      {"node1/door.sys", "node1/door.sys"},
      {"node1/DOOR.SYS", "node1/DOOR.SYS"},
      {"node1/Door.Sys", ""},  // two in other cases and no exact one: no guess
      {"node2/door32.sys", "node2/DOOR32.SYS"},
      {"NODE3\\DORINFO1.DEF", "Node3/dorinfo1.def"},
      {"DUP/x.sys", ""},  // a directory is looked up the same way
      {"dup/x.sys", "dup/x.sys"},
      {"node1/DOOR.*", ""},
      {"node2/door32.*", "node2/DOOR32.SYS"},
      {"node1/nothing.sys", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(findNamedFile(c.name).value_or(""), c.found) << c.name;
}

TEST_F(FilesTest, ReadWholeFileKeepsEveryByte) {
  std::string bytes("A\0B\r\n\xFE\x1A", 7);
  write("Score.PLY", bytes);
  EXPECT_EQ(readWholeFile("SCORE.ply"), bytes);
  write("empty", "");
  EXPECT_EQ(readWholeFile("EMPTY"), "");

  std::string error;
  EXPECT_FALSE(readWholeFile("NOSUCH.DAT", &error));
  EXPECT_NE(error.find("NOSUCH.DAT"), std::string::npos) << error;
  fs::create_directory("folder");
  EXPECT_FALSE(readWholeFile("folder", &error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  // A FIFO in a data file's place would hold the reader for ever.
  mkfifo("VORDA.DAT", 0644);
  EXPECT_FALSE(readWholeFile("vorda.dat", &error));
  EXPECT_NE(error.find("VORDA.DAT: not a regular file"), std::string::npos) << error;
}

// A reader that wants a file's start costs no more than that, whatever the
// file's size, and learns the size without reading it.
TEST_F(FilesTest, ReadFileStartReadsNoFurtherThanAsked) {
  write("letters", "ABCDEFGH");
  unsigned long long size = 0;
  EXPECT_EQ(readFileStart("LETTERS", 3, nullptr, &size), "ABC");
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(readFileStart("letters", 100, nullptr, &size), "ABCDEFGH");
  write("huge", "12345");
  ASSERT_EQ(truncate("huge", 1LL << 40), 0) << "a sparse file of 1 TiB";
  EXPECT_EQ(readFileStart("huge", 4276, nullptr, &size)->substr(0, 6), std::string("12345\0", 6));
  EXPECT_EQ(readFileStart("huge", 4276)->size(), 4276u);
  EXPECT_EQ(size, 1ULL << 40);
}

// The old file is renamed, never copied, to the first name that nothing
// holds (a dangling link and a directory are skipped), and the new content
// takes its name with its mode; with every name taken nothing changes.
TEST_F(FilesTest, ReplaceSettingAsideRenamesTheOldFileToAFreeName) {
  write("VORDA.ply", "damaged");
  chmod("VORDA.ply", 0660);
  struct stat before;
  stat("VORDA.ply", &before);
  fs::create_symlink("nowhere", "VORDA.ply.damaged-1");
  fs::create_directory("VORDA.ply.damaged-1-2");
  std::string aside, error;
  ASSERT_TRUE(replaceSettingAside("vorda.PLY", "mended", ".damaged-1", &aside, &error)) << error;
  EXPECT_EQ(fs::path(aside).filename(), "VORDA.ply.damaged-1-3");
  struct stat moved, now;
  stat(aside.c_str(), &moved);
  stat("VORDA.ply", &now);
  EXPECT_EQ(moved.st_ino, before.st_ino) << "the same file, renamed";
  EXPECT_EQ(slurp("VORDA.ply"), "mended");
  EXPECT_EQ(now.st_mode & 0777, 0660u);
  EXPECT_TRUE(fs::is_symlink("VORDA.ply.damaged-1"));
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_TRUE(fs::is_directory("VORDA.ply.damaged-1-2"));

  for (int n = 4; n <= 100; ++n) write("VORDA.ply.damaged-1-" + std::to_string(n), "taken");
  write("VORDA.ply.damaged-1-3", "taken");
  EXPECT_FALSE(replaceSettingAside("VORDA.ply", "again", ".damaged-1", &aside, &error));
  EXPECT_NE(error.find("VORDA.ply.damaged-1-100"), std::string::npos) << error;
  EXPECT_EQ(slurp("VORDA.ply"), "mended");
  EXPECT_EQ(entries().size(), 101u) << "no temporary file left";
}

// A score file that is a link into another directory: the file it points
// to is set aside there, and the link then points to the mended file.
TEST_F(FilesTest, ReplaceSettingAsideThroughALink) {
  write("shared/VORDA.ply", "damaged");
  fs::create_symlink("shared/VORDA.ply", "VORDA.ply");
  std::string aside;
  ASSERT_TRUE(replaceSettingAside("VORDA.ply", "mended", ".damaged-1", &aside));
  EXPECT_EQ(slurp("shared/VORDA.ply.damaged-1"), "damaged");
  EXPECT_TRUE(fs::is_symlink("VORDA.ply"));
  EXPECT_EQ(slurp("VORDA.ply"), "mended");
  // A link whose file is gone gets the file made where it points.
  fs::remove("shared/VORDA.ply");
  ASSERT_TRUE(replaceFile("VORDA.ply", "anew"));
  EXPECT_TRUE(fs::is_symlink("VORDA.ply"));
  EXPECT_EQ(slurp("shared/VORDA.ply"), "anew");
}

TEST_F(FilesTest, ReplaceFileWritesWholeFilesAndLeavesNoTemporaries) {
  ASSERT_TRUE(replaceFile("NEW.TXT", "first"));
  EXPECT_EQ(slurp("NEW.TXT"), "first");

  write("Vorda.Dat", "old content");
  chmod("Vorda.Dat", 0640);
  ASSERT_TRUE(replaceFile("VORDA.DAT", "new"));  // replaces the existing file under its own name
  EXPECT_EQ(slurp("Vorda.Dat"), "new");
  EXPECT_EQ(fs::status("Vorda.Dat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A link keeps pointing where it did; its target gets the content.
  write("real/bulletin.txt", "old");
  fs::create_symlink("real/bulletin.txt", "BULL.TXT");
  ASSERT_TRUE(replaceFile("bull.txt", "linked"));
  EXPECT_TRUE(fs::is_symlink("BULL.TXT"));
  EXPECT_EQ(slurp("real/bulletin.txt"), "linked");

  EXPECT_EQ(entries(), (std::vector<std::string>{"BULL.TXT", "NEW.TXT", "Vorda.Dat", "real"}));

  std::string error;
  EXPECT_FALSE(replaceFile("NOWHERE\\X.TXT", "x", &error));
  EXPECT_NE(error.find("X.TXT"), std::string::npos) << error;
}

TEST_F(FilesTest, ReplaceFileThatCannotBeWrittenKeepsTheOldFile) {
  write("VORDA.ply", "the old scores");
  // A full disk, as far as this process can tell: writes beyond 8 bytes fail.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 8;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  bool ok = replaceFile("VORDA.PLY", std::string(4096, 'x'), &error);
  setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("VORDA.ply"), std::string::npos) << error;  // the file really opened
  EXPECT_EQ(slurp("VORDA.ply"), "the old scores");
  EXPECT_EQ(entries(), std::vector<std::string>{"VORDA.ply"});
}

TEST_F(FilesTest, ReplaceFileMakesNewFilesAtMost0644) {
  const mode_t old = umask(0);
  const bool ok = replaceFile("NEW.TXT", "x");
  umask(old);
  ASSERT_TRUE(ok);
  struct stat st;
  ASSERT_EQ(stat("NEW.TXT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(FilesTest, FileHoldsOnlyARegularFileOfExactlyThatContent) {
  write("SAME.TXT", "bulletin");
  write("LONGER.TXT", "bulletin!");
  write("OTHER.TXT", "bullet1n");
  mkfifo("PIPE.TXT", 0644);  // opened, it would block
  fs::create_symlink("SAME.TXT", "LINK.TXT");
  EXPECT_TRUE(fileHolds("SAME.TXT", "bulletin"));
  EXPECT_TRUE(fileHolds("link.txt", "bulletin"));
  EXPECT_FALSE(fileHolds("LONGER.TXT", "bulletin"));
  EXPECT_FALSE(fileHolds("OTHER.TXT", "bulletin"));
  EXPECT_FALSE(fileHolds("PIPE.TXT", ""));
  EXPECT_FALSE(fileHolds("MISSING.TXT", ""));
}

// Whoever can open the lock file can hold it and stop every node: it is
// the door's user's and group's only.
TEST_F(FilesTest, TheLockFileIsNoOtherUsersToOpen) {
  auto mode = [](const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  const mode_t old = umask(0);
  { FileLock lock("OPEN.LCK"); }
  umask(027);
  { FileLock lock("MASKED.LCK"); }
  umask(old);
  EXPECT_EQ(mode("OPEN.LCK"), 0660u);
  EXPECT_EQ(mode("MASKED.LCK"), 0640u);

  // An earlier door's lock file, readable by all, loses the others' bits.
  write("OLD.LCK", "");
  chmod("OLD.LCK", 0646);
  { FileLock lock("OLD.LCK"); }
  EXPECT_EQ(mode("OLD.LCK"), 0640u);

  test::GiveToUnprivileged(".");
  const int opened = test::RunUnprivileged([] {
    const int fd = ::open("OLD.LCK", O_RDONLY);
    return fd < 0 && errno == EACCES ? 0 : 1;
  });
  EXPECT_EQ(opened, 0);
}

TEST_F(FilesTest, ABusyLockIsTriedAgainWithoutWaiting) {
  std::optional<FileLock> first;
  first.emplace("VORDA.LCK");
  ASSERT_TRUE(first->held());
  FileLock second("VORDA.LCK");  // another open of the file: another holder
  EXPECT_FALSE(second.held());
  EXPECT_TRUE(second.busy());
  EXPECT_FALSE(second.TryAgain());
  EXPECT_EQ(second.error(), "held by another process");

  // A read lock of the classic kind, as any program takes one: its holder
  // is named.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  first.reset();
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open("VORDA.LCK", O_RDONLY);
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    char c = fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(go[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_FALSE(second.TryAgain());
  EXPECT_NE(second.error().find("(process " + std::to_string(child) + ")"), std::string::npos) << second.error();
  (void)!::write(go[1], "x", 1);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(second.TryAgain());
  EXPECT_TRUE(second.held());
  EXPECT_FALSE(second.busy());
}

TEST_F(FilesTest, ReplaceFileLeavesReadOnlyAndSpecialFilesAlone) {
  mkfifo("PIPE.TXT", 0644);
  write("SCORES", "kept");
  chmod("SCORES", 0444);
  write("real/kept.txt", "kept");
  chmod("real/kept.txt", 0444);
  fs::create_symlink("real/kept.txt", "LINK.TXT");
  struct Case {
    const char* name;
    const char* says;
  } cases[] = {
      {"SCORES", "read-only"},    // refused even by root, who could write it
      {"link.txt", "read-only"},  // the link's target is what counts
      {"PIPE.TXT", "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& c : cases) {
    std::string error, why;
    EXPECT_FALSE(canReplace(c.name, &why)) << c.name;
    EXPECT_FALSE(replaceFile(c.name, "new", &error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(why, error);
  }
  EXPECT_EQ(slurp("SCORES"), "kept");
  EXPECT_EQ(slurp("real/kept.txt"), "kept");
  EXPECT_EQ(fs::status("PIPE.TXT").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
  EXPECT_TRUE(canReplace("NOT.THERE"));
}

TEST_F(FilesTest, AnUnwritableDirectoryOrFileIsFoundBeforeAnyWrite) {
  write("mine/OWN.TXT", "x");
  write("theirs.txt", "x");
  test::GiveToUnprivileged("mine");
  test::GiveToUnprivileged("mine/OWN.TXT");
  chmod(".", 0755);
  const int code = test::RunUnprivileged([] {
    std::string error;
    if (!canWriteBeside("mine/OWN.TXT") || !canReplace("mine/OWN.TXT")) return 1;
    if (canReplace("theirs.txt", &error) || error.find("Permission denied") == std::string::npos) return 2;
    chmod("mine", 0555);
    if (canWriteBeside("mine/OWN.TXT", &error) || error.find("/mine: Permission denied") == std::string::npos) return 3;
    if (replaceFile("mine/OWN.TXT", "new")) return 4;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(slurp("mine/OWN.TXT"), "x");
  EXPECT_EQ(entries(), (std::vector<std::string>{"mine", "theirs.txt"}));
  EXPECT_EQ(fs::directory_iterator("mine")->path().filename(), "OWN.TXT");
}

TEST_F(FilesTest, WriteNewFileNeverReplacesAnything) {
  ASSERT_TRUE(writeNewFile("COPY", "first"));
  std::string error;
  EXPECT_FALSE(writeNewFile("copy", "second", &error));
  EXPECT_NE(error.find("COPY"), std::string::npos) << error;
  fs::create_symlink("elsewhere", "LINK");
  EXPECT_FALSE(writeNewFile("LINK", "third"));
  EXPECT_EQ(slurp("COPY"), "first");
  EXPECT_FALSE(fs::exists("elsewhere"));
}

// Only the door's own temporary names are looked at, and one goes only
// when its writer is certainly gone: a dead process of this host's, or
// (whatever host made it) a write older than the bound.
TEST_F(FilesTest, LeftoverTemporariesOfDeadOrOldWritersAreRemoved) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string host = temporaryHostTag(), me = std::to_string(getpid()), gone = std::to_string(dead);
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct Case {
    std::string name;
    bool old;
    bool removed;
  } cases[] = {
      {".VORDA.ply.tmp-" + host + "-" + gone + "-1", false, true},   // this host's writer was killed
      {".VORDA.DAT.tmp-" + host + "-" + me + "-7", false, false},    // this host's writer is alive
      {".BULL.TXT.tmp-" + host + "-" + me + "-8", true, true},       // alive, but the write is old
      {".VORDA.ply.tmp-other.host-" + gone + "-2", false, false},    // another host's: by age only
      {".VORDA.DAT.tmp-other-host-" + gone + "-3", true, true},
      {".VORDA.ply.tmp-" + gone + "-4", false, false},               // no host named: by age only
      {".VORDA.ply.tmp-" + gone + "-5", true, true},
      {".notes.tmp-2027-01", true, false},                           // the sysop's own files
      {".budget.tmp-1-2", true, false},
      {".thesis.tmp-4194000-7", true, false},
      {".VORDA.ply.tmp-x-" + gone, true, false},                     // not a name the door makes
      {"VORDA.ply", true, false},
  };
  for (const Case& c : cases) {
    write(c.name, "x");
    if (c.old) fs::last_write_time(c.name, longAgo);
  }
  fs::create_directory(".VORDA.ply.tmp-" + host + "-" + gone + "-9");

  const auto removed = removeStaleTemporaries({"vorda.PLY", "VORDA.DAT", "BULL.TXT"}, 300);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.name), !c.removed) << c.name;
  EXPECT_EQ(removed.size(), 4u);
  EXPECT_TRUE(fs::is_directory(".VORDA.ply.tmp-" + host + "-" + gone + "-9"));
}

TEST_F(FilesTest, RemoveFile) {
  write("Old.Bul", "x");
  EXPECT_TRUE(removeFile("OLD.BUL"));
  EXPECT_FALSE(fs::exists("Old.Bul"));
  EXPECT_TRUE(removeFile("NEVER.WAS"));
  fs::create_directory("adir");
  std::string error;
  EXPECT_FALSE(removeFile("adir", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::exists("adir"));
}

TEST(SplitLines, EveryLineEndCounts) {
  using L = std::vector<std::string>;
  struct Case {
    std::string_view content;
    L expected;
  } cases[] = {
      {"", L{}},
      {"one", L{"one"}},
      {"one\r\ntwo\r\n", L{"one", "two"}},
      {"one\ntwo", L{"one", "two"}},
      {"one\rtwo\r", L{"one", "two"}},
      {"a\r\n\r\nb", L{"a", "", "b"}},
      {"a\n\rb", L{"a", "", "b"}},  // LF then CR: two line ends
      {"\r\n", L{""}},
      {"mixed\r\nends\nhere\rlast", L{"mixed", "ends", "here", "last"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitLines(c.content), c.expected) << c.content;
}

TEST(SplitLines, LongLinesEndWhereverTheirEndFalls) {
  // Lines of every length up to 40 (the scan takes sixteen bytes at a
  // time), each with one of the line ends, and the last without one.
  const std::string_view ends[] = {"\r\n", "\n", "\r"};
  std::string content;
  std::vector<std::string> expected;
  for (size_t length = 0; length <= 40; ++length) {
    expected.push_back(std::string(length, char('a' + length % 26)));
    content += expected.back();
    content += ends[length % 3];
  }
  expected.push_back(std::string(33, 'z'));
  content += expected.back();
  EXPECT_EQ(splitLines(content), expected);
}

// Whether some other open file description holds a write lock on the file.
bool lockedByOther(const char* path) {
  int fd = open(path, O_RDWR);
  if (fd < 0) return false;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_GETLK, &fl);
  close(fd);
  return fl.l_type != F_UNLCK;
}

TEST_F(FilesTest, FileLockIsExclusiveAndOutlivesNoHolder) {
  {
    FileLock lock("VORDA.LCK");
    ASSERT_TRUE(lock.held()) << lock.error();
    EXPECT_TRUE(lockedByOther("VORDA.LCK"));
  }
  EXPECT_FALSE(lockedByOther("VORDA.LCK"));
  EXPECT_TRUE(fs::exists("VORDA.LCK"));  // never deleted

  // A holder that dies without cleaning up releases the lock at once.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    FileLock lock("vorda.lck");
    char c = lock.held() ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_TRUE(lockedByOther("VORDA.LCK"));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  FileLock after("VORDA.LCK");
  EXPECT_TRUE(after.held());

  // A link planted in the lock file's place is never followed.
  fs::create_symlink("elsewhere", "LINKED.LCK");
  FileLock linked("LINKED.LCK");
  EXPECT_FALSE(linked.held());
  EXPECT_FALSE(fs::exists("elsewhere"));

  FileLock nowhere("NO\\SUCH\\DIR\\X.LCK");
  EXPECT_FALSE(nowhere.held());
  EXPECT_NE(nowhere.error().find("X.LCK"), std::string::npos) << nowhere.error();
}

}  // namespace
