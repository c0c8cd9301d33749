// The sysop's log file: what is written to it, and what is never written.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/real_console.h"

namespace fs = std::filesystem;
using namespace vorda;

namespace {

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vorda-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(LogFile, OneLineAMessageReadableByAllWritableByTheDoorAlone) {
  const mode_t old = ::umask(0);
  ASSERT_TRUE(writeLogFile(path("vorda.log"), "first"));
  ::umask(old);
  // A control byte cannot break the line or reach the terminal that shows
  // the log: it is the PC's picture for it.
  ASSERT_TRUE(writeLogFile(path("vorda.log"), "second\x1b[2J\nthird\r\nfourth"));
  struct stat st {};
  ASSERT_EQ(::stat(path("vorda.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  const std::string log = slurp(path("vorda.log"));
  EXPECT_NE(log.find(" first\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" second←[2J◙third♪◙fourth\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_EQ(log.substr(4, 1) + log.substr(13, 1) + log.substr(19, 1), "-: ") << log;  // "YYYY-MM-DD HH:MM:SS "
}

TEST_F(LogFile, NothingButAPlainFileIsWritten) {
  std::ofstream(path("elsewhere")) << "untouched\n";
  ASSERT_EQ(::symlink(path("elsewhere").c_str(), path("link.log").c_str()), 0);
  ASSERT_EQ(::mkfifo(path("fifo.log").c_str(), 0600), 0);  // no reader: opening it plainly would wait
  fs::create_directory(dir_ / "dir.log");
  // A hard link would put the notes into the other file as well.
  ASSERT_EQ(::link(path("elsewhere").c_str(), path("hard.log").c_str()), 0);
  for (const char* name : {"link.log", "fifo.log", "dir.log", "hard.log"})
    EXPECT_FALSE(writeLogFile(path(name), "a note")) << name;
  EXPECT_EQ(slurp(path("elsewhere")), "untouched\n");
}

// Past its bound the log becomes vorda.log.1, replacing the older one, and
// the note starts a new vorda.log; below it, the log is only appended to.
TEST_F(LogFile, ALogPastItsBoundIsRenamedToOneOlderGeneration) {
  std::ofstream(path("vorda.log.1")) << "the generation before\n";
  const std::string full(size_t(kLogRotateBytes) - 1, 'x');
  std::ofstream(path("vorda.log")) << full;
  ASSERT_TRUE(writeLogFile(path("vorda.log"), "just under"));
  EXPECT_EQ(slurp(path("vorda.log.1")), "the generation before\n");
  ASSERT_TRUE(writeLogFile(path("vorda.log"), "past it"));
  EXPECT_EQ(slurp(path("vorda.log.1")).substr(0, full.size()), full);
  const std::string log = slurp(path("vorda.log"));
  EXPECT_NE(log.find(" past it\n"), std::string::npos) << log;
  EXPECT_LT(log.size(), 64u) << log;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

}  // namespace
