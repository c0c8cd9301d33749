#include "records/game_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "fake/unprivileged.h"
#include "records/maintenance.h"
#include "records_call_test.h"

namespace vorda {
namespace {

namespace fs = std::filesystem;
using test::Player;
using test::RecordsCall;
using test::TempDir;

bool Has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class GameDirectory : public ::testing::Test {
 protected:
  // This week's files (a Tuesday call), with three players.
  void SetUp() override {
    const CallDates dates = ComputeCallDates(test::kTuesday);
    week = NewScoreTable(dates.WeekStart, dates.WeekStart);
    week.rows[3] = Player("ANN", 400, dates.WeekStart, dates.Today, "00200000");
    week.rows[4] = Player("BOB", 300, dates.WeekStart, dates.Today, "00200000");
    week.rows[5] = Player("CY", 50, dates.WeekStart, dates.Today, "00200000");
    test::PlantTable(dir, week);
    dir.write(kLettersFileName, EncodeLettersFile(DrawWeekLetters(1, SeededDraw(2.0))));
  }

  // The directory's entries but the lock file, which a writable directory gets.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename() != kLockFileName) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  ScoreTable week;
};

// Each case runs the start-up as an ordinary user on a directory that user
// owns, then looks at what the sysop was told and what changed.
TEST_F(GameDirectory, AnUnwritableDirectoryOrScoreFileEndsTheCallBeforePlay) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> protect;
    const char* noteSays;
  } cases[] = {
      {"read-only directory, lock file there",
       [](const TempDir& d) {
         d.write(kLockFileName, "");
         test::GiveToUnprivileged(d.file(kLockFileName).c_str());
         chmod(d.path().c_str(), 0555);
       },
       "no file can be made there"},
      {"read-only directory, no lock file yet", [](const TempDir& d) { chmod(d.path().c_str(), 0555); },
       "lock file cannot be locked"},
      {"read-only score file", [](const TempDir& d) { chmod(d.file(kScoreFileName).c_str(), 0444); },
       "read-only"},
      {"a link in the lock file's place",
       [](const TempDir& d) { fs::create_symlink(d.file("ELSEWHERE"), d.file(kLockFileName)); },
       "lock file cannot be locked"},
      {"the score file a link into a read-only directory",
       [](const TempDir& d) {
         fs::create_directory(d.file("kept"));
         fs::rename(d.file(kScoreFileName), d.file("kept/VORDA.ply"));
         fs::create_symlink("kept/VORDA.ply", d.file(kScoreFileName));
         chmod(d.file("kept").c_str(), 0555);
       },
       "no file can be made beside the score file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (const auto& e : fs::directory_iterator(dir.path())) test::GiveToUnprivileged(e.path().c_str());
    test::GiveToUnprivileged(dir.path().c_str());
    const std::string score = dir.read(kScoreFileName);
    const int code = test::RunUnprivileged([&] {
      c.protect(dir);
      const std::vector<std::string> before = Entries();
      RecordsCall call(dir);
      if (call.records.EnsureCurrentWeek()) return 1;
      if (call.Notes().size() != 1) return 2;
      const std::string& note = call.Notes()[0];
      if (!Has(note, c.noteSays) || !Has(note, "game directory " + fs::canonical(dir.path()).string())) return 3;
      return Entries() == before ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(dir.read(kScoreFileName) == score);
    EXPECT_FALSE(dir.exists("ELSEWHERE"));
    chmod(dir.path().c_str(), 0700);
    fs::remove(dir.file(kLockFileName));
  }
}

// Sets or clears the append-only flag of a directory: files can be made in
// it, but none renamed or removed.  False where this machine cannot (not
// root, or a file system without the flag).
bool AppendOnly(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// A directory in which files can be made but not renamed would take the
// whole game and then refuse the score: the caller is turned away first.
TEST_F(GameDirectory, ADirectoryThatCannotRenameIsRefusedBeforeTheGame) {
  { RecordsCall first(dir); ASSERT_TRUE(first.records.EnsureCurrentWeek()); }
  const std::string score = dir.read(kScoreFileName);
  if (!AppendOnly(dir.path(), true)) GTEST_SKIP() << "no append-only directories here";
  RecordsCall call(dir);
  const bool ok = call.records.EnsureCurrentWeek();
  AppendOnly(dir.path(), false);
  EXPECT_FALSE(ok);
  ASSERT_EQ(call.Notes().size(), 1u);
  EXPECT_TRUE(Has(call.Notes()[0], "Operation not permitted (renaming a file there)")) << call.Notes()[0];
  EXPECT_TRUE(dir.read(kScoreFileName) == score);
}

TEST_F(GameDirectory, ADamagedScoreFileIsKeptReportedAndMended) {
  const std::string whole = EncodeScoreTable(week);
  struct Case {
    std::string found;
    int recordsRead;
  } cases[] = {
      {"", 0},
      {whole.substr(0, 1000), 17},
      {whole.substr(0, 4274), 74},
      {whole + std::string(25, 'X'), 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found.size());
    TempDir fresh;
    fresh.write(kLettersFileName, dir.read(kLettersFileName));
    fresh.write(kScoreFileName, c.found);
    RecordsCall call(fresh);
    ASSERT_TRUE(call.records.EnsureCurrentWeek());

    // The copy, byte for byte as found, named for the moment of the call.
    const std::string copy = "VORDA.ply.damaged-20250311-120000";
    ASSERT_TRUE(fresh.exists(copy));
    EXPECT_TRUE(fresh.read(copy) == c.found);
    ASSERT_EQ(call.Notes().size(), 1u);
    const std::string& note = call.Notes()[0];
    EXPECT_TRUE(Has(note, std::to_string(c.found.size()) + " bytes")) << note;
    EXPECT_TRUE(Has(note, std::to_string(c.recordsRead) + " whole records")) << note;
    EXPECT_TRUE(Has(note, fs::canonical(fresh.file(copy)).string())) << note;

    // Mended at full size; every whole record's player is still there.
    EXPECT_EQ(fresh.read(kScoreFileName).size(), kScoreFileSize);
    const ScoreTable& table = call.records.table();
    EXPECT_EQ(table.rows[4].Name, StoredName(c.recordsRead >= 4 ? "BOB" : "No One Yet"));
    EXPECT_EQ(test::StoredTable(fresh).rows, table.rows);
  }

  // Damage found again in the same second, now at the score update: a second
  // copy beside the first, and the caller's result stored.
  RecordsCall call(dir);
  ASSERT_TRUE(call.records.EnsureCurrentWeek());
  dir.write("VORDA.ply.damaged-20250311-120000", "earlier copy");
  dir.write(kScoreFileName, whole.substr(0, 57 * 6));
  call.Admit();
  call.harness.fake.console.type("N");
  call.EndTurn(500);
  EXPECT_EQ(dir.read("VORDA.ply.damaged-20250311-120000"), "earlier copy");
  EXPECT_TRUE(dir.read("VORDA.ply.damaged-20250311-120000-2") == whole.substr(0, 57 * 6));
  EXPECT_EQ(test::StoredTable(dir).rows[3].Name, StoredName("Ann Lee"));
  EXPECT_EQ(test::StoredTable(dir).rows[4].Name, StoredName("ANN"));
}

TEST_F(GameDirectory, TemporaryFilesOfAKilledWriterAreRemovedAtStartUp) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string tag = temporaryHostTag() + "-" + std::to_string(gone);
  // The score file's, a bulletin's and the start-up probe's (named after the lock file).
  const std::string left[] = {".VORDA.ply.tmp-" + tag + "-4", ".BULLC.TXT.tmp-" + tag + "-1",
                              ".VORDA.lck.tmp-" + tag + "-2"};
  for (const std::string& name : left) dir.write(name, "half a file");
  // The sysop's own files, whatever they look like, stay.
  const std::string sysops[] = {".notes.tmp-2027-01", ".budget.tmp-1-2", ".thesis.tmp-" + tag + "-7"};
  for (const std::string& name : sysops) dir.write(name, "mine");
  RecordsCall call(dir);
  ASSERT_TRUE(call.records.EnsureCurrentWeek());
  ASSERT_EQ(call.Notes().size(), 3u);
  for (const std::string& name : left) {
    EXPECT_FALSE(dir.exists(name)) << name;
    const bool noted = std::any_of(call.Notes().begin(), call.Notes().end(), [&](const std::string& n) { return Has(n, name); });
    EXPECT_TRUE(noted) << name;
  }
  for (const std::string& name : sysops) EXPECT_EQ(dir.read(name), "mine") << name;
}

TEST_F(GameDirectory, AFifoInTheScoreFilesPlaceEndsTheCallAtOnce) {
  fs::remove(dir.file(kScoreFileName));
  ASSERT_EQ(mkfifo(dir.file(kScoreFileName).c_str(), 0644), 0);
  RecordsCall call(dir);
  EXPECT_FALSE(call.records.EnsureCurrentWeek());
  ASSERT_EQ(call.Notes().size(), 1u);
  EXPECT_TRUE(Has(call.Notes()[0], "not a regular file")) << call.Notes()[0];
  EXPECT_EQ(fs::status(dir.file(kScoreFileName)).type(), fs::file_type::fifo);
}

TEST_F(GameDirectory, ABulletinNeverReplacesTheDoorsOwnFilesOrASpecialFile) {
  RecordsCall call(dir);
  ASSERT_TRUE(call.records.EnsureCurrentWeek());
  fs::create_symlink("VORDA.ply", dir.file("BULL.TXT"));  // the ASCII bulletin is the score file
  ASSERT_EQ(mkfifo(dir.file("BULLC.TXT").c_str(), 0644), 0);
  call.Admit();
  call.harness.fake.console.type("N");
  call.EndTurn(450);

  EXPECT_EQ(dir.read(kScoreFileName).size(), kScoreFileSize);
  EXPECT_EQ(test::StoredTable(dir).rows[3].Name, StoredName("Ann Lee"));
  EXPECT_EQ(fs::status(dir.file("BULLC.TXT")).type(), fs::file_type::fifo);
  ASSERT_EQ(call.Notes().size(), 2u);
  EXPECT_TRUE(Has(call.Notes()[0], "door's own file")) << call.Notes()[0];
  EXPECT_TRUE(Has(call.Notes()[1], "not a regular file")) << call.Notes()[1];
}

}  // namespace
}  // namespace vorda
