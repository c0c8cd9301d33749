// Runs of the built door: what it prints for --check, --help and the ways a
// drop file can fail, on which stream, and its exit code.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

const std::string kFixtures = std::string(VORDA_SOURCE_DIR) + "/tests/session/dropfiles";

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

std::string quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the fixtures folder to run the door in (it may write vorda.log).
class RunFolder {
 public:
  RunFolder() : path_(std::filesystem::temp_directory_path() / ("vorda-run-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::copy(kFixtures, path_, std::filesystem::copy_options::recursive);
  }
  ~RunFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
  }
  std::string log() const { return slurp(path_ / "vorda.log"); }

 private:
  std::filesystem::path path_;
};

// The door run in `folder` with no standard input, its output and errors
// in files.
Outcome door(const std::vector<std::string>& args, const RunFolder& folder = RunFolder()) {
  std::string stem = (folder.path().parent_path() / ("vorda-run-" + std::to_string(getpid()) + "-")).string();
  std::string cmd = "cd " + quoted(folder.path().string()) + " && " + quoted(VORDA_BINARY);
  for (const auto& a : args) cmd += " " + quoted(a);
  cmd += " </dev/null >" + quoted(stem + "out") + " 2>" + quoted(stem + "err");
  int status = std::system(cmd.c_str());
  Outcome r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(stem + "out");
  r.err = slurp(stem + "err");
  std::filesystem::remove(stem + "out");
  std::filesystem::remove(stem + "err");
  return r;
}

TEST(DoorBinary, CheckShowsWhatEachDropFileGives) {
  struct Case {
    std::vector<std::string> args;
    std::string report;  // the session's part, which comes first
  } cases[] = {
      {{"--check"},
       "dropFilePath: \ndropFileKind: 0\nuserName: Unknown\nconnectSpeed: 0 BAUD,N,8,1\ncommPort: 0\n"
       "graphics: 1\nminutesLeft: 20\ntransport: none\nremote: no\nconfigPath: VORDA.CFG\n"},
      {{"--check", "dorinfo1.def", "my", "door.cfg"},
       "dropFilePath: DORINFO1.DEF\ndropFileKind: 1\nuserName: Mary-Ann Smith\nconnectSpeed: 2400 BAUD,N,8,1\n"
       "commPort: 2\ngraphics: 1\nminutesLeft: 45\ntransport: none\nremote: yes\nconfigPath: my door.cfg\n"},
      {{"--check", "Door.Sys"},
       "dropFilePath: DOOR.SYS\ndropFileKind: 2\nuserName: John O'Brien-Smith\nconnectSpeed: 9600 Baud\n"
       "commPort: 1\ngraphics: 1\nminutesLeft: 60\ntransport: none\nremote: yes\n"},
      {{"--check", "sbbs/door.sys"},
       "dropFilePath: SBBS/DOOR.SYS\ndropFileKind: 2\nuserName: Sam Jones\nconnectSpeed: 38400 Baud\n"
       "commPort: 0\ngraphics: \nminutesLeft: 60\ntransport: socket 7\nremote: yes\n"},
      {{"--check", "info.bbs"},
       "dropFilePath: INFO.BBS\ndropFileKind: 3\nuserName: Local Sysop\nconnectSpeed: 14400\ncommPort: 0\n"
       "graphics: 1\nminutesLeft: 30\ntransport: none\nremote: yes\n"},  // port 0, but no --local
      {{"--check", "--local", "info.bbs"},
       "dropFilePath: INFO.BBS\ndropFileKind: 3\nuserName: Local Sysop\nconnectSpeed: 14400\ncommPort: 0\n"
       "graphics: 1\nminutesLeft: 30\ntransport: none\nremote: no\n"},
      {{"--check", "callinfo.bbs"},
       "dropFilePath: CALLINFO.BBS\ndropFileKind: 4\nuserName: Walter White\nconnectSpeed: 9600 Baud\n"
       "commPort: 4\ngraphics: 1\nminutesLeft: 25\ntransport: none\nremote: yes\n"},
      {{"--check", "sf1.dat"},
       "dropFilePath: SF1.DAT\ndropFileKind: 5\nuserName: Ellen Ripley\nconnectSpeed: 2400 Baud\ncommPort: 1\n"
       "graphics: 1\nminutesLeft: 15\ntransport: none\nremote: yes\n"},
      {{"--check", "chain.txt"},
       "dropFilePath: CHAIN.TXT\ndropFileKind: 6\nuserName: Dana Scully\nconnectSpeed: 28800\ncommPort: 2\n"
       "graphics: 1\nminutesLeft: 59\ntransport: none\nremote: yes\n"},
      {{"--check", "pcboard.sys"},
       "dropFilePath: PCBOARD.SYS\ndropFileKind: 7\nuserName: Han Solo\nconnectSpeed: 2400\ncommPort: 1\n"
       "graphics: 1\nminutesLeft: 300\ntransport: none\nremote: yes\n"},
      {{"--check", "dobbs.bat"},
       "dropFilePath: DOBBS.BAT\ndropFileKind: 8\nuserName: Unknown\nconnectSpeed: 2400\ncommPort: 2\n"
       "graphics: 1\nminutesLeft: 180\ntransport: none\nremote: yes\n"},
      {{"--check", "door32/door32.sys"},
       "dropFilePath: DOOR32/DOOR32.SYS\ndropFileKind: 9\nuserName: Jean-Luc Picard\nconnectSpeed: 115200 Baud\n"
       "commPort: 5\ngraphics: 1\nminutesLeft: 33\ntransport: socket 5\ndoor32CommType: 2\ndoor32Handle: 5\n"
       "remote: yes\n"},
  };
  for (const auto& c : cases) {
    Outcome r = door(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.back();
    EXPECT_EQ(r.out.substr(0, c.report.size()), c.report) << c.args.back() << "\n" << r.err;
  }
}

TEST(DoorBinary, FailuresGoToStandardErrorWithExitCodeZero) {
  // Standard error here is a file, not the caller's line: every message
  // goes there; a call also logs it, --check writes no file.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--check", "nosuch.sys"}, "\nERROR: NOSUCH.SYS not found or BBS type not recognized.\n"},
      {{"nosuch.sys"}, "\nERROR: NOSUCH.SYS not found or BBS type not recognized.\n"},
      {{"--check", "two/dorinfo?.def"}, "\nERROR: TWO/DORINFO?.DEF not found or BBS type not recognized.\n"},
      {{"--check", "short/door.sys"},
       "\nERROR: drop file SHORT/DOOR.SYS (DOOR.SYS) ends too early: it has 12 lines, the door reads 20.\n"},
      {{"--bogus", "door.sys"}, "vorda: unrecognized option '--bogus'\nTry 'vorda --help' for more information.\n"},
  };
  for (const auto& c : cases) {
    RunFolder folder;
    Outcome r = door(c.args, folder);
    EXPECT_EQ(r.exitCode, 0) << c.args.back();
    EXPECT_EQ(r.out, "") << c.args.back();
    EXPECT_EQ(r.err, c.err) << c.args.back();
    const std::string logged = folder.log();
    if (c.args.front() == "--check") {
      EXPECT_FALSE(std::filesystem::exists(folder.path() / "vorda.log")) << c.args.back();
    } else {
      // Each line of the message once, after the date and time.
      std::string lastLine = c.err.substr(0, c.err.size() - 1);
      lastLine = lastLine.substr(lastLine.rfind('\n') + 1);
      EXPECT_NE(logged.find(" " + lastLine + "\n"), std::string::npos) << logged;
    }
  }
}

TEST(DoorBinary, CheckShowsNoControlByteOfTheDropFileAndNotesACutLine) {
  RunFolder folder;
  std::string lines[20];
  for (std::string& l : lines) l = "x";
  lines[0] = "COM1:";
  lines[9] = "EVIL\x1b[2J\x07NAME";
  lines[18] = "3.5";
  lines[1] = std::string(5000, '9');
  std::string content;
  for (const std::string& l : lines) content += l + "\r\n";
  folder.write("DOOR.SYS", content);
  Outcome r = door({"--check", "DOOR.SYS"}, folder);
  EXPECT_NE(r.out.find("userName: Evil?[2j?name\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("plays as: Evil?[2j?name ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("connectSpeed: " + std::string(1024, '9') + " Baud\n"), std::string::npos);
  // The note first; the folder has no configuration, which --check reports after it.
  EXPECT_EQ(r.err.rfind("drop file DOOR.SYS: line 2 is longer than 1024 bytes; the door takes its first 1024.\n", 0),
            0u)
      << r.err;
}

TEST(DoorBinary, HelpAndVersion) {
  Outcome help = door({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: vorda [OPTION]... [DROPFILE [CONFIG]]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  Outcome version = door({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("vorda ", 0), 0u) << version.out;
}

}  // namespace
