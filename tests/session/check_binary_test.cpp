// Runs of the built door: what it prints for --check, --help and the ways a
// drop file can fail, on which stream, and its exit code.

#include <sys/wait.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fake/unprivileged.h"

namespace {

// Runs the built program through the shell and checks its two output streams, its exit code and
// the files it leaves. RunFolder makes a throwaway copy of the fixtures, door runs the program
// inside it and returns an Outcome, and the tables of cases compare that with what is expected.
// The folder's name depends only on the process number, so there can be just one at a time:
// calling door without a folder while a RunFolder is alive would delete and replace that one.
const std::string kFixtures = std::string(VORDA_SOURCE_DIR) + "/tests/session/dropfiles";

// What one run gave. The exit code stays -1 unless the command ended normally, and no test expects
// -1.
struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

// Makes one shell word of any argument, so spaces, "?" and control bytes reach the door unchanged.
// A single quote closes the word, adds an escaped quote and opens it again: O'Brien becomes
// 'O'\''Brien'.
std::string quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Reads the bytes as they are. A file that cannot be opened gives an empty string, so a test that
// needs content fails on its comparison and not here.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the fixtures folder to run the door in (it may write vorda.log).
class RunFolder {
 public:
  // Removes what an earlier run with the same process number may have left, since the copy needs a
  // clean place. The copy is recursive because several drop files of the same name are kept apart
  // in subfolders.
  RunFolder() : path_(std::filesystem::temp_directory_path() / ("vorda-run-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::copy(kFixtures, path_, std::filesystem::copy_options::recursive);
  }
  ~RunFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  // Binary mode keeps the "\r\n" of the drop files as given. A subfolder in the name has to exist
  // already, because opening a stream makes no directories.
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
  }
  std::string log() const { return slurp(path_ / "vorda.log"); }

 private:
  std::filesystem::path path_;
};

// The door run in `folder` with no standard input, its output and errors
// in files; `asBbsUser`: as an ordinary user (see RunUnprivileged), as a
// BBS runs it, so that file modes count even when the tests run as root.
Outcome door(const std::vector<std::string>& args, const RunFolder& folder = RunFolder(), bool asBbsUser = false) {
  // The captured output goes beside the run folder, not into it. That way it does not show up in
  // folderState, and a run folder without write permission does not stop the capture.
  std::string stem = (folder.path().parent_path() / ("vorda-run-" + std::to_string(getpid()) + "-")).string();
  // With "&&" the door is not started at all if the folder cannot be entered, so it can never
  // write its files into the directory of the tests.
  std::string cmd = "cd " + quoted(folder.path().string()) + " && " + quoted(VORDA_BINARY);
  for (const auto& a : args) cmd += " " + quoted(a);
  cmd += " </dev/null >" + quoted(stem + "out") + " 2>" + quoted(stem + "err");
  auto run = [&cmd] {
    int status = std::system(cmd.c_str());
    // std::system gives a wait status, not an exit code, so the code has to be taken out of it. An
    // end by signal, or a shell that could not be started, becomes -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  Outcome r;
  r.exitCode = asBbsUser ? vorda::test::RunUnprivileged(run) : run();
  r.out = slurp(stem + "out");
  r.err = slurp(stem + "err");
  // The names are the same for each run of this process, so both files are removed once they have
  // been read.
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
       "drop file: none (local mode)\ncaller's name (local mode): Unknown\n"
       "connect speed (local mode): 0 BAUD,N,8,1\nport (local mode): 0\ngraphics (local mode): 1\n"
       "minutes left (local mode): 20\ntransport named by the drop file: none\ncaller on a line: no\n"
       "transport the door will use: none: local mode, the sysop plays at this terminal\n"
       "configuration file: VORDA.CFG\n"},
      {{"--check", "dorinfo1.def", "my", "door.cfg"},
       "drop file: dorinfo1.def (DORINFO)\ncaller's name (DORINFO lines 7 and 8): Mary-Ann Smith\n"
       "connect speed (DORINFO line 5): 2400 BAUD,N,8,1\nport (DORINFO line 4): 2\n"
       "graphics (DORINFO line 10): 1\nminutes left (DORINFO line 12): 45\n"
       "transport named by the drop file: none\ncaller on a line: yes\n"
       "transport the door will use: standard input and output (DORINFO names a port but no line)\n"
       "configuration file: my door.cfg\n"},
      {{"--check", "Door.Sys"},
       "drop file: Door.Sys (DOOR.SYS)\ncaller's name (DOOR.SYS line 10): John O'Brien-Smith\n"
       "connect speed (DOOR.SYS line 2): 9600 Baud\nport (DOOR.SYS line 1): 1\ngraphics (DOOR.SYS line 20): 1\n"
       "minutes left (DOOR.SYS line 19): 60\ntransport named by the drop file: none\ncaller on a line: yes\n"},
      {{"--check", "sbbs/door.sys"},
       "drop file: sbbs/door.sys (DOOR.SYS)\ncaller's name (DOOR.SYS line 10): Sam Jones\n"
       "connect speed (DOOR.SYS line 2): 38400 Baud\nport (DOOR.SYS line 1): 0\ngraphics (DOOR.SYS line 20): \n"
       "minutes left (DOOR.SYS line 19): 60\ntransport named by the drop file: socket 7\ncaller on a line: yes\n"},
      {{"--check", "info.bbs"},
       "drop file: info.bbs (INFO.BBS)\ncaller's name (INFO.BBS line 1): Local Sysop\n"
       "connect speed (INFO.BBS line 2): 14400\nport (INFO.BBS lines 3 and 5): 0\ngraphics (INFO.BBS line 8): 1\n"
       "minutes left (INFO.BBS line 7): 30\ntransport named by the drop file: none\n"
       "caller on a line: yes\n"},  // port 0, but no --local
      {{"--check", "--local", "info.bbs"},
       "drop file: info.bbs (INFO.BBS)\ncaller's name (INFO.BBS line 1): Local Sysop\n"
       "connect speed (INFO.BBS line 2): 14400\nport (INFO.BBS lines 3 and 5): 0\ngraphics (INFO.BBS line 8): 1\n"
       "minutes left (INFO.BBS line 7): 30\ntransport named by the drop file: none\ncaller on a line: no\n"},
      {{"--check", "callinfo.bbs"},
       "drop file: callinfo.bbs (CALLINFO.BBS)\ncaller's name (CALLINFO.BBS line 1): Walter White\n"
       "connect speed (CALLINFO.BBS line 2): 9600 Baud\nport (CALLINFO.BBS lines 28 and 29): 4\n"
       "graphics (CALLINFO.BBS line 6): 1\nminutes left (CALLINFO.BBS line 5): 25\n"
       "transport named by the drop file: none\ncaller on a line: yes\n"},
      {{"--check", "sf1.dat"},
       "drop file: sf1.dat (SFxxx.DAT)\ncaller's name (SFxxx.DAT line 2): Ellen Ripley\n"
       "connect speed (SFxxx.DAT line 5): 2400 Baud\nport (SFxxx.DAT line 6): 1\ngraphics (SFxxx.DAT line 10): 1\n"
       "minutes left (SFxxx.DAT line 7): 15\ntransport named by the drop file: none\ncaller on a line: yes\n"},
      {{"--check", "chain.txt"},
       "drop file: chain.txt (CHAIN.TXT)\ncaller's name (CHAIN.TXT line 3): Dana Scully\n"
       "connect speed (CHAIN.TXT line 20): 28800\nport (CHAIN.TXT line 21): 2\ngraphics (CHAIN.TXT line 14): 1\n"
       "minutes left (CHAIN.TXT line 16, seconds as minutes): 59\ntransport named by the drop file: none\n"
       "caller on a line: yes\n"},
      {{"--check", "pcboard.sys"},
       "drop file: pcboard.sys (PCBOARD.SYS)\ncaller's name (PCBOARD.SYS bytes 85 to 109): Han Solo\n"
       "connect speed (PCBOARD.SYS bytes 19 to 23): 2400\nport (PCBOARD.SYS byte 126): 1\n"
       "graphics (PCBOARD.SYS byte 12): 1\nminutes left (PCBOARD.SYS bytes 110 and 111): 300\n"
       "transport named by the drop file: none\ncaller on a line: yes\n"},
      {{"--check", "dobbs.bat"},
       "drop file: dobbs.bat (DOBBS.BAT)\ncaller's name (not in DOBBS.BAT): Unknown\n"
       "connect speed (DOBBS.BAT line 1, word 2): 2400\nport (DOBBS.BAT line 1, word 3): 2\n"
       "graphics (not in DOBBS.BAT): 1\nminutes left (not in DOBBS.BAT): 180\n"
       "transport named by the drop file: none\ncaller on a line: yes\n"},
      {{"--check", "door32/door32.sys"},
       "drop file: door32/door32.sys (DOOR32.SYS)\ncaller's name (DOOR32.SYS line 6): Jean-Luc Picard\n"
       "connect speed (DOOR32.SYS line 3): 115200 Baud\nport (DOOR32.SYS lines 1 and 2): 5\n"
       "graphics (DOOR32.SYS line 10): 1\nminutes left (DOOR32.SYS line 9): 33\n"
       "transport named by the drop file: socket 5\ncomm type (DOOR32.SYS line 1): 2\n"
       "handle (DOOR32.SYS line 2): 5\ncaller on a line: yes\n"},
      {{"--check", "wwiv/door32.sys"},
       "drop file: wwiv/door32.sys (DOOR32.SYS)\ncaller's name (DOOR32.SYS line 7): Locutus\n"
       "connect speed (DOOR32.SYS line 3): 38400 Baud\nport (DOOR32.SYS lines 1 and 2): 0\n"
       "graphics (DOOR32.SYS line 10): 1\nminutes left (DOOR32.SYS line 9): 8\n"
       "transport named by the drop file: none\n"
       "read for its BBS (DOOR32.SYS): line 4 names WWIV 5.9.0, which writes line 9 in seconds: 480 seconds "
       "are 8 minutes\ncomm type (DOOR32.SYS line 1): 0\nhandle (DOOR32.SYS line 2): 6\ncaller on a line: yes\n"},
  };
  for (const auto& c : cases) {
    // No folder is passed, so each case gets a fresh copy that is deleted when the statement ends.
    Outcome r = door(c.args);
    // The fixtures' folder has no configuration, so no door would start there.
    EXPECT_EQ(r.exitCode, 1) << c.args.back();
    // Only the beginning is compared, as the report goes on with parts that depend on the machine.
    // If the output is shorter than expected, substr returns what there is and the comparison
    // fails.
    EXPECT_EQ(r.out.substr(0, c.report.size()), c.report) << c.args.back() << "\n" << r.err;
    EXPECT_NE(r.out.find("\nthe door would not start: cannot read the configuration file"), std::string::npos)
        << r.out;
  }
}

TEST(DoorBinary, StartupFailuresGoToStandardErrorAndTheLogWithExitCodeZero) {
  // Standard error here is a file, not the caller's line: the message goes
  // there, and into vorda.log; the BBS gets exit code 0 whatever happened.
  struct Case {
    // The arguments are given in lower case, while the messages about a drop file show its name in
    // capitals.
    std::vector<std::string> args;
    // How standard error must begin. The message for the absent file goes on after "there is no
    // file ", so the expected text stops there.
    std::string err;
  } cases[] = {
      {{"nosuch.sys"}, "\nERROR: NOSUCH.SYS not found or BBS type not recognized: there is no file "},
      {{"short/door.sys"},
       "\nERROR: drop file SHORT/DOOR.SYS (DOOR.SYS) ends too early: it has 12 lines, the door reads 20.\n"},
      {{"--bogus", "door.sys"}, "vorda: unrecognized option '--bogus'\nTry 'vorda --help' for more information.\n"},
  };
  for (const auto& c : cases) {
    RunFolder folder;
    Outcome r = door(c.args, folder);
    EXPECT_EQ(r.exitCode, 0) << c.args.back();
    // Standard output can be the caller's line, so a start-up failure may put nothing on it.
    EXPECT_EQ(r.out, "") << c.args.back();
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args.back();
    // Each line of the message once, after the date and time (the note may
    // have the name as given beside an upper-cased one).
    std::string lastLine = r.err.substr(0, r.err.size() - 1);
    // Keeps the text after the last line break; the final one was cut off above. From "\nERROR:
    // x\n" that leaves "\nERROR: x" and then "ERROR: x".
    lastLine = lastLine.substr(lastLine.rfind('\n') + 1);
    EXPECT_NE(folder.log().find(" " + lastLine), std::string::npos) << folder.log();
  }
}

// The same mistakes end differently here than for a door started by a BBS: a missing drop file
// gives 1 instead of 0, and an unknown option gives 2 instead of 0 once --check is present. A
// pattern that matches two drop files is an error as well, since the door cannot tell which caller
// is meant.
TEST(DoorBinary, TheDoorsOwnCommandsExitAsCommandsDo) {
  // 0 done, 1 would not start or no score file, 2 a usage error with the
  // message on standard error alone; none of them writes a file.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // how standard error starts
    // A failed --check still prints its report on standard output, while a usage error leaves that
    // stream empty.
    bool out;         // something on standard output
  } cases[] = {
      {{"--help"}, 0, "", true},
      {{"--version"}, 0, "", true},
      {{"--check", "nosuch.sys"}, 1, "ERROR: NOSUCH.SYS not found or BBS type not recognized: there is no file ", true},
      {{"--check", "two/dorinfo?.def"}, 1, "ERROR: the drop file two/dorinfo?.def matches 2 files, ", true},
      {{"--check", "short/door.sys"},
       1, "ERROR: drop file SHORT/DOOR.SYS (DOOR.SYS) ends too early: it has 12 lines, the door reads 20.\n", true},
      {{"--standings"}, 1, "vorda: there is no score file ", false},
      {{"--standings=ansii"}, 2, "vorda: option '--standings' takes ascii, ansi, utf8 or json, not 'ansii'\n", false},
      {{"--check", "--bogus", "door.sys"}, 2, "vorda: unrecognized option '--bogus'\nTry 'vorda --help'", false},
      {{"--help=x"}, 2, "vorda: option '--help' takes no value\n", false},
      {{"--check", "--socket=x", "door.sys"}, 2, "vorda: option '--socket' needs a file descriptor number", false},
      {{"--league-merge", "door.sys"}, 2, "vorda: option '--league-merge' takes no drop file", false},
  };
  for (const auto& c : cases) {
    RunFolder folder;
    Outcome r = door(c.args, folder);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << "\n" << r.err;
    // An empty expected text matches whatever standard error holds; for --help the test at the end
    // of the file checks that it is empty.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args.back();
    EXPECT_EQ(!r.out.empty(), c.out) << c.args.back() << "\n" << r.out;
    // These commands report to whoever typed them, so even a failure must not start a log, unlike
    // the start-up failures in the test before.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "vorda.log")) << c.args.back();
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
  // The escape byte and the bell each become "?", and the rest follows the usual lettering of
  // names, with one capital and then small letters. The "J" of the escape sequence therefore turns
  // into "j".
  EXPECT_NE(r.out.find("caller's name (DOOR.SYS line 10): Evil?[2j?name\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("plays as: Evil?[2j?name ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("connect speed (DOOR.SYS line 2): " + std::string(1024, '9') + " Baud\n"), std::string::npos);
  // The note first; the folder has no configuration, which --check reports after it.
  EXPECT_EQ(r.err.rfind("vorda: warning: drop file DOOR.SYS: line 2 is longer than 1024 bytes; the door takes its first 1024.\n", 0),
            0u)
      << r.err;
}

// Every name below `dir`, with its size and time, to tell that nothing was
// written.
std::vector<std::string> folderState(const std::filesystem::path& dir) {
  // One string per entry: path, size, modification time to the nanosecond, and mode. A file
  // rewritten with the same content therefore still shows up through its time.
  std::vector<std::string> state;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    // lstat describes a link itself and not its target, which matters for the case where the lock
    // file is a link to /dev/null.
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    state.push_back(e.path().string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
                    "." + std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode));
  }
  // Directory iteration has no fixed order, so the list is sorted to make two snapshots
  // comparable.
  std::sort(state.begin(), state.end());
  return state;
}

// The iterator yields only what lies below the folder, so the folder itself is handed over
// separately. Without it, the modes set by a case would not be tried against the user that the
// door runs as.
void giveAll(const std::filesystem::path& dir) {
  vorda::test::GiveToUnprivileged(dir.c_str());
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    vorda::test::GiveToUnprivileged(e.path().c_str());
}

// What stopped real calls, each tried with --check as the BBS's user: the
// check names the cause, exits 1 and writes nothing; a good set-up (and one
// whose damage the next call mends) exits 0.
TEST(DoorBinary, CheckNamesWhatWouldStopACall) {
  using Setup = void (*)(const RunFolder&);
  // One set-up and its verdict. A null setup leaves the working configuration as it is; the others
  // are plain function pointers, so their lambdas cannot capture anything and get the folder as an
  // argument.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Setup setup;
    int exitCode;
    std::string said;  // in the last line of the report ("" for yes) and on standard error
  } cases[] = {
      {"ENiGMA's DOOR32.SYS (handle -1) and no transport option", {"--check", "enigma/door32.sys"}, nullptr, 1,
       "the caller's line cannot be used: the caller's socket (descriptor -1) is not open"},
      {"--telnet on standard I/O", {"--check", "--telnet", "wwiv/door32.sys"}, nullptr, 1,
       "the caller's line cannot be used: telnet is spoken only on a socket"},
      {"a connect-back address of another machine", {"--check", "--connect=example.com:23", "wwiv/door32.sys"},
       nullptr, 1, "\"example.com\" is not an address of this machine"},
      {"a game directory the BBS's user cannot write", {"--check", "--stdio", "wwiv/door32.sys"},
       [](const RunFolder& f) { std::filesystem::permissions(f.path(), std::filesystem::perms(0555)); }, 1,
       "cannot take the game's files: no file can be made there"},
      {"a read-only score file", {"--check", "--stdio", "wwiv/door32.sys"},
       [](const RunFolder& f) {
         // The size is that of a real score file, so the check does not stop at a damaged file and
         // the missing write permission is what decides.
         f.write("VORDA.ply", std::string(4275, '\0'));
         std::filesystem::permissions(f.path() / "VORDA.ply", std::filesystem::perms(0444));
       },
       1, "the score file cannot be replaced"},
      {"a lock file that is a link", {"--check", "--stdio", "wwiv/door32.sys"},
       [](const RunFolder& f) { std::filesystem::create_symlink("/dev/null", f.path() / "VORDA.lck"); }, 1,
       "the lock file cannot be locked"},
      {"no configuration", {"--check", "--stdio", "wwiv/door32.sys"},
       [](const RunFolder& f) { std::filesystem::remove(f.path() / "VORDA.CFG"); }, 1,
       "cannot read the configuration file"},
      {"a good set-up", {"--check", "--stdio", "wwiv/door32.sys"}, nullptr, 0, ""},
      {"a damaged score file, which the next call mends", {"--check", "--stdio", "wwiv/door32.sys"},
       [](const RunFolder& f) { f.write("VORDA.ply", std::string(1000, '\0')); }, 0,
       "VORDA.ply, 1000 bytes: damaged (a score file is 4,275 bytes); the next call keeps a copy and mends it"},
      {"a foreign file of a score file's size", {"--check", "--stdio", "wwiv/door32.sys"},
       [](const RunFolder& f) { f.write("VORDA.ply", std::string(4275, '\xff')); }, 0,
       "VORDA.ply is damaged: a date on the standings page is no date"},
  };
  // The order of the preparation matters: first a complete working set-up, then the one change of
  // the case, then the hand-over to the other user, and last the snapshot. Each failure can then
  // be put down to that single change.
  for (const Case& c : cases) {
    RunFolder folder;
    std::string config = "VORDA\r\nThe Test BBS\r\nAnn\r\nLee\r\n\r\n3\r\n0\r\n0\r\n2\r\nVORDA.BLT\r\nNONE\r\nNO\r\n" +
                         std::string(VORDA_SOURCE_DIR) + "/data/dict\r\n";
    folder.write("VORDA.CFG", config);
    // The fixtures' copy has no such folder as far as this test relies on it, and the write that
    // follows needs it to exist. The second line of that file is the handle, -1.
    std::filesystem::create_directory(folder.path() / "enigma");
    folder.write("enigma/door32.sys", "2\r\n-1\r\n38400\r\nENiGMA 1/2\r\n1\r\nJean Picard\r\nLocutus\r\n10\r\n30\r\n1\r\n1\r\n");
    // Runs after the configuration is written, because one case removes it again and another takes
    // away the right to write in the folder.
    if (c.setup) c.setup(folder);
    giveAll(folder.path());
    // Taken after the last preparation, so any difference later comes from the door itself.
    const std::vector<std::string> before = folderState(folder.path());
    Outcome r = door(c.args, folder, true);
    EXPECT_EQ(folderState(folder.path()), before) << c.what << ": a file was written";
    // Gives write permission back after the case that removed it. The folder's destructor deletes
    // the contents, and an error thrown there would end the whole test program.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.out << r.err;
    // Takes the last line with its line break. The search starts at size - 2 to skip the final
    // break: in "a\nb\n" it starts at 2, finds the break at 1 and leaves "b\n".
    const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    // With exit code 0 the verdict is a plain yes even for a damaged score file; what was noticed
    // about the file is then looked for on standard error only.
    if (c.exitCode == 0) {
      EXPECT_EQ(last, "the door would start: yes\n") << c.what << "\n" << r.err;
    } else {
      EXPECT_EQ(last.rfind("the door would not start: ", 0), 0u) << c.what << ": " << last;
      EXPECT_NE(last.find(c.said), std::string::npos) << c.what << ": " << last;
    }
    // The cause has to be on standard error too, so that it is seen when the report is redirected.
    // For the good set-up the text is empty and matches anything.
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
  }
}

// A drop file's path is outside input: on the sysop's terminal its control
// bytes are shown as their pictures (as in vorda.log), never sent raw.
TEST(DoorBinary, StartupErrorsOnStandardErrorAreEscaped) {
  const std::string name = "NO\x1b[2J\x07.SYS";
  // The bytes come in by three ways: a drop file name under --check, the same name in a normal
  // start, and an unknown option.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--check", "--stdio", name},
                                               std::vector<std::string>{"--stdio", name},
                                               std::vector<std::string>{"--check", "--bogus\x1b[2J"}}) {
    Outcome r = door(args);
    // Looks for either byte, escape or bell, anywhere in the stream; one raw byte is enough to
    // fail.
    EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << args.back() << ": " << r.err;
    EXPECT_EQ(r.out.find_first_of("\x1b\x07"), std::string::npos) << args.back() << ": " << r.out;
    // U+2190, the left arrow, is the picture of byte 0x1b in the PC character set. The "[2J" after
    // it is ordinary text and stays readable.
    EXPECT_NE(r.err.find("\u2190[2J"), std::string::npos) << r.err;  // ESC shown as its picture
  }
}

TEST(DoorBinary, HelpAndVersion) {
  Outcome help = door({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Only the start of the help is fixed, together with the exit status paragraph that BBS set-ups
  // depend on, so options can be added without changing this test.
  EXPECT_EQ(help.out.rfind("Usage: vorda [OPTION]... [DROPFILE [CONFIG]]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("\nExit status: a door started by a BBS always exits with 0."), std::string::npos);
  EXPECT_EQ(help.err, "");
  Outcome version = door({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The number after the name is left open, so a new release does not break the test.
  EXPECT_EQ(version.out.rfind("vorda ", 0), 0u) << version.out;
}

}  // namespace
