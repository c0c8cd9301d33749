/*
 * Follows a drop file from its path to the session the door plays with: the kind is chosen from
 * the path, the content is parsed by that kind's rules, and the player's name is described from
 * the result. Tests of the parsing rules build content in memory and go through parsed and
 * fieldsOf, while the others read real files through RunStartup, SessionFromDropFile or
 * readDropFile. Two fixtures change the working directory, which the whole process shares, and put
 * it back afterwards. Failures are checked by their exact messages, so a change of wording in the
 * door needs a change here.
 */
#include "session/drop_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <ostream>

#include <gtest/gtest.h>

#include "session/check.h"
#include "session/startup.h"

using namespace vorda;

namespace {

// The build has to define VORDA_SOURCE_DIR as a string literal. Turning it into a std::string
// first is what lets + join it to the rest.
const std::string kFixtures = std::string(VORDA_SOURCE_DIR) + "/tests/session/dropfiles";

// The fields the door takes from a drop file, compared as one value.
struct Fields {
  // The tables below fill these by position: name, speed, port, graphics, minutes, transport. All
  // are strings, so a new or moved member would shift the expected values without a compile error.
  std::string userName, connectSpeed, commPort, graphics, minutesLeft, transport;
  bool operator==(const Fields&) const = default;
  // GoogleTest uses this to print both sides of a failed comparison in readable form.
  friend std::ostream& operator<<(std::ostream& os, const Fields& f) {
    return os << "{" << f.userName << " | " << f.connectSpeed << " | " << f.commPort << " | " << f.graphics
              << " | " << f.minutesLeft << " | " << f.transport << "}";
  }
};

Fields fieldsOf(const DoorSession& s) {
  // The transport is compared by its description, such as "none", "stdio", "socket 7" or "handle
  // 12", so the tables need no transport objects.
  return {s.userName, s.connectSpeed, s.commPort, s.graphics, s.minutesLeft, DescribeTransport(s.transport)};
}

// A drop file of `count` lines, each "x" unless given.
std::string file(int count, std::map<int, std::string> given, const char* end = "\r\n") {
  // Keys count lines from 1, and a key above count is ignored. Every line gets the line end, the
  // last one too, so a test that needs an unfinished last line appends it itself. The map is taken
  // by value because operator[] cannot be used on a const map.
  std::string out;
  for (int n = 1; n <= count; ++n) out += (given.count(n) ? given[n] : std::string("x")) + end;
  return out;
}

// The kind is set by hand, so the placeholder path plays no part in choosing the rules. EXPECT is
// used because the ASSERT macros work only in functions that return void; after a failure the
// session is still returned and compared.
DoorSession parsed(DropFileKind kind, std::string_view content) {
  DoorSession s;
  s.dropFilePath = "TEST";
  s.dropFileKind = kind;
  std::string error;
  EXPECT_TRUE(ParseDropFile(s, content, &error)) << error;
  return s;
}

TEST(DropFile, KindFromPath) {
  // The whole path is tested, not only the file name, and a later match replaces an earlier one.
  // That is how a directory called PCBOARD turns DOOR.SYS into the PCBoard kind, while CHAIN.TXT
  // still wins inside a directory called DORINFO. None of these files has to exist.
  struct Case {
    const char* path;
    DropFileKind kind;
  } cases[] = {
      {"C:\\BBS\\DORINFO1.DEF", DropFileKind::Dorinfo},
      {"C:\\BBS\\DOOR.SYS", DropFileKind::DoorSys},
      {"C:\\BBS\\INFO.BBS", DropFileKind::InfoBbs},
      {"C:\\BBS\\INFO.BBS.OLD", DropFileKind::Unrecognised},  // INFO.BBS must end the path
      {"C:\\BBS\\CALLINFO.BBS", DropFileKind::CallInfo},      // kind 3 first, then 4
      {"C:\\BBS\\SF12.DAT", DropFileKind::SfDat},
      {"C:\\SFDOORS\\USER.DAT", DropFileKind::SfDat},         // both tests see the directory
      {"C:\\BBS\\CHAIN.TXT", DropFileKind::ChainTxt},
      {"C:\\PCBOARD\\PCBOARD.SYS", DropFileKind::PcBoard},
      {"C:\\PCBOARD\\DOOR.SYS", DropFileKind::PcBoard},       // the last matching test wins
      {"C:\\BBS\\DOBBS.BAT", DropFileKind::DobbsBat},
      {"/SBBS/NODE1/DOOR32.SYS", DropFileKind::Door32Sys},
      {"C:\\DORINFO\\CHAIN.TXT", DropFileKind::ChainTxt},
      {"C:\\BBS\\USER.DAT", DropFileKind::Unrecognised},
      {"C:\\BBS\\door.sys", DropFileKind::Unrecognised},      // the tests see upper case only
      {"", DropFileKind::Unrecognised},
  };
  for (const auto& c : cases) EXPECT_EQ(detectDropFileKind(c.path), c.kind) << c.path;
}

// Every kind read from a file as a BBS writes it.
class DropFileFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    // The table's relative paths start from this folder.
    std::filesystem::current_path(kFixtures);
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  std::filesystem::path old_;
};

TEST_F(DropFileFixtures, EachKindGivesItsFields) {
  // Some paths use DOS backslashes and one uses a wildcard, so startup has to turn each into a
  // file on disk before it can parse anything.
  struct Case {
    const char* path;
    DropFileKind kind;
    Fields expected;  // userName after its proper form
  } cases[] = {
      {"dorinfo1.def", DropFileKind::Dorinfo, {"Mary-Ann Smith", "2400 BAUD,N,8,1", "2", "1", "45", "none"}},
      {"DOOR.SYS", DropFileKind::DoorSys, {"John O'Brien-Smith", "9600 Baud", "1", "1", "60", "none"}},
      {"SBBS\\DOOR.SYS", DropFileKind::DoorSys, {"Sam Jones", "38400 Baud", "0", "", "60", "socket 7"}},
      {"info.bbs", DropFileKind::InfoBbs, {"Local Sysop", "14400", "0", "1", "30", "none"}},
      {"CALLINFO.BBS", DropFileKind::CallInfo, {"Walter White", "9600 Baud", "4", "1", "25", "none"}},
      {"SF1.DAT", DropFileKind::SfDat, {"Ellen Ripley", "2400 Baud", "1", "1", "15", "none"}},
      {"CHAIN.TXT", DropFileKind::ChainTxt, {"Dana Scully", "28800", "2", "1", "59", "none"}},
      {"PCBOARD.SYS", DropFileKind::PcBoard, {"Han Solo", "2400", "1", "1", "300", "none"}},
      {"DOBBS.BAT", DropFileKind::DobbsBat, {"Unknown", "2400", "2", "1", "180", "none"}},
      {"door32/door32.sys", DropFileKind::Door32Sys, {"Jean-Luc Picard", "115200 Baud", "5", "1", "33", "socket 5"}},
      // WWIV writes the minutes left in seconds (and comm type 0 whatever the chain's mode).
      {"wwiv/door32.sys", DropFileKind::Door32Sys, {"Locutus", "38400 Baud", "0", "1", "8", "none"}},
      {"TWO\\DORINFO1.*", DropFileKind::Dorinfo, {"X X", "x", "x", "x", "x", "none"}},
  };
  for (const auto& c : cases) {
    CommandLineOptions options;
    // Startup takes the name twice: as given, and in upper case. The kind tests see upper case
    // only, so "dorinfo1.def" would not be recognised without the loop below.
    options.dropFileName = options.dropFilePath = c.path;
    // The cast matters because toupper is undefined for negative values, which a plain char above
    // 127 can be.
    for (char& ch : options.dropFilePath) ch = char(std::toupper((unsigned char)ch));
    std::string console;
    auto start = RunStartup(options, LocalDateTime{}, console);
    ASSERT_TRUE(start) << c.path << ": " << console;
    EXPECT_EQ(start->session.dropFileKind, c.kind) << c.path;
    EXPECT_EQ(fieldsOf(start->session), c.expected) << c.path;
    // A good drop file must start the door without a word on the console.
    EXPECT_EQ(console, "") << c.path;
  }
}

TEST(DropFile, EdgeCasesOfTheKinds) {
  using K = DropFileKind;
  // Lines not given hold "x", so an "x" in the expected fields shows that a line came through
  // unchanged, and "x Baud" that only the suffix was added. Each case therefore names just the
  // lines its rule depends on.
  struct Case {
    const char* what;
    // CALLINFO.BBS gives the speed as a code, rounded first: 1 is 300, 2.5 becomes 2 and so 1200,
    // and 4 is 2400. Code 5 has no speed of its own here and is kept as it stands, and text that
    // is no number gives 0.
    K kind;
    std::string content;
    Fields expected;  // userName as read
  } cases[] = {
      {"DORINFO COM0 is local", K::Dorinfo, file(12, {{4, "COM0"}, {7, "A"}, {8, "B"}, {10, "0"}, {12, "9"}}),
       {"A B", "x", "0", "0", "9", "none"}},
      {"DORINFO values kept as read", K::Dorinfo, file(12, {{4, "COM3 "}, {5, " 2400 "}, {7, ""}, {8, ""}}),
       {" ", " 2400 ", " ", "x", "x", "none"}},
      {"DOOR.SYS NG is plain", K::DoorSys, file(20, {{1, "COM2:"}, {2, "2400"}, {10, "A"}, {19, "5"}, {20, "NG"}}),
       {"A", "2400 Baud", "2", "", "5", "none"}},
      {"DOOR.SYS RIP is ANSI", K::DoorSys, file(20, {{20, "RIP"}}), {"x", "x Baud", "", "1", "x", "none"}},
      {"DOOR.SYS gr is plain", K::DoorSys, file(20, {{20, "gr"}}), {"x", "x Baud", "", "", "x", "none"}},
      {"DOOR.SYS on standard I/O", K::DoorSys, file(20, {{1, "COM0:STDIO"}}, "\n"),
       {"x", "x Baud", "0", "", "x", "stdio"}},
      {"DOOR.SYS on a handle", K::DoorSys, file(20, {{1, "COM0:HANDLE12"}}, "\r"),
       {"x", "x Baud", "0", "", "x", "handle 12"}},
      {"DOOR.SYS socket without number", K::DoorSys, file(20, {{1, "COM0:SOCKET"}}),
       {"x", "x Baud", "0", "", "x", "none"}},
      {"DOOR.SYS ends in Ctrl-Z", K::DoorSys, file(19, {{20, "GR"}}) + "GR\x1A", {"x", "x Baud", "", "1", "x", "none"}},
      {"INFO.BBS not local", K::InfoBbs, file(9, {{3, "2"}, {5, "true"}, {8, "FALSE"}}),
       {"x", "x", "2", "", "x", "none"}},
      {"CALLINFO code 4", K::CallInfo, file(29, {{2, "4"}, {6, "MONO"}, {28, "LOCAL"}, {29, "COM2"}}),
       {"x", "2400 Baud", "0", "", "x", "none"}},
      {"CALLINFO code 5 stays", K::CallInfo, file(29, {{2, "5"}, {29, "COM2"}}), {"x", "5", "2", "1", "x", "none"}},
      {"CALLINFO code 2.5 rounds to 2", K::CallInfo, file(29, {{2, " 2.5"}}), {"x", "1200 Baud", "x", "1", "x", "none"}},
      {"CALLINFO code 1", K::CallInfo, file(29, {{2, "1"}}), {"x", "300 Baud", "x", "1", "x", "none"}},
      {"CALLINFO no code", K::CallInfo, file(29, {{2, "fast"}}), {"x", "0", "x", "1", "x", "none"}},
      {"SF not TRUE", K::SfDat, file(11, {{10, "True"}}), {"x", "x Baud", "x", "", "x", "none"}},
      {"CHAIN 59 seconds", K::ChainTxt, file(32, {{16, "59"}}), {"x", "x", "x", "x", "0", "none"}},
      {"CHAIN 119.5 seconds", K::ChainTxt, file(32, {{16, "119.5"}}), {"x", "x", "x", "x", "2", "none"}},
      {"DOBBS two blanks", K::DobbsBat, "DOBBS  2400 2\r\n", {"Unknown", "", "2400", "1", "180", "none"}},
      {"DOBBS one word", K::DobbsBat, "DOBBS", {"Unknown", "", "", "1", "180", "none"}},
      {"DOOR32 local", K::Door32Sys, file(10, {{1, "0"}, {2, "0"}, {3, "0"}, {6, "R"}, {7, "A"}, {10, "0"}}),
       {"A", "0 Baud", "0", "0", "x", "none"}},
      {"DOOR32 serial", K::Door32Sys, file(10, {{1, "1"}, {2, "9"}, {3, "2400"}, {7, "  "}, {10, "2"}}),
       {"x", "2400 Baud", "9", "2", "x", "handle 9"}},
      {"DOOR32 of WWIV, seconds", K::Door32Sys, file(10, {{1, "0"}, {4, "WWIV 5.9.0"}, {9, "7080"}}),
       {"x", "x Baud", "0", "0", "118", "none"}},
      {"DOOR32 of WWIV, under a minute", K::Door32Sys, file(10, {{1, "0"}, {4, "wwiv"}, {9, "59"}}),
       {"x", "x Baud", "0", "0", "0", "none"}},
      {"DOOR32 naming WWIV elsewhere, minutes", K::Door32Sys, file(10, {{1, "0"}, {4, "Not WWIV"}, {9, "480"}}),
       {"x", "x Baud", "0", "0", "480", "none"}},
  };
  // A failed case does not stop the loop, and its label tells which rule broke.
  for (const auto& c : cases) EXPECT_EQ(fieldsOf(parsed(c.kind, c.content)), c.expected) << c.what;
}

TEST(DropFile, Door32EmulationCodes) {
  // Codes 0 to 2 pass through, anything higher becomes 1, and an empty or negative code becomes 0.
  struct Case {
    const char* line;
    const char* graphics;
  } cases[] = {{"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "1"}, {"4", "1"}, {"7", "1"}, {"", "0"}, {"-1", "0"}};
  for (const auto& c : cases)
    EXPECT_EQ(parsed(DropFileKind::Door32Sys, file(10, {{1, "2"}, {10, c.line}})).graphics, c.graphics) << c.line;
}

TEST(DropFile, PcBoardBytes) {
  // This kind is read by byte position, counted from 0, and 127 bytes is the shortest block
  // accepted.
  std::string block(127, ' ');
  block[11] = 'N';
  block.replace(18, 5, "19200");
  // The name fills all 25 bytes, from 84 to 108: ten characters, fourteen Z and a final Y. Losing
  // the Y would show that the field is read one byte short.
  block.replace(84, 25, std::string("LONG NAME ") + std::string(14, 'Z') + "Y");
  // Two bytes of 0xFF make -1 as a signed 16-bit number; read as unsigned they would give 65535
  // minutes.
  block[109] = char(0xFF);
  block[110] = char(0xFF);  // a signed count, as the BBS stores it
  block[125] = '0';
  EXPECT_EQ(fieldsOf(parsed(DropFileKind::PcBoard, block)),
            (Fields{"LONG NAME ZZZZZZZZZZZZZZY", "19200", "0", "", "-1", "none"}));
}

TEST(DropFile, TooShortForItsKind) {
  using K = DropFileKind;
  // Each content stops one line or byte short of what its kind needs, except the DOOR32.SYS case,
  // which has a single line to check the singular "1 line", and the last one. That one holds 24
  // lines in all, but Ctrl-Z ends the text after 19.
  struct Case {
    K kind;
    std::string content;
    const char* message;
  } cases[] = {
      {K::Dorinfo, file(11, {}), "ERROR: drop file C:\\DROP (DORINFO) ends too early: it has 11 lines, the door reads 12."},
      {K::DoorSys, file(19, {}, "\n"), "ERROR: drop file C:\\DROP (DOOR.SYS) ends too early: it has 19 lines, the door reads 20."},
      {K::InfoBbs, file(8, {}), "ERROR: drop file C:\\DROP (INFO.BBS) ends too early: it has 8 lines, the door reads 9."},
      {K::CallInfo, file(28, {}), "ERROR: drop file C:\\DROP (CALLINFO.BBS) ends too early: it has 28 lines, the door reads 29."},
      {K::SfDat, file(10, {}), "ERROR: drop file C:\\DROP (SFxxx.DAT) ends too early: it has 10 lines, the door reads 11."},
      {K::ChainTxt, file(31, {}), "ERROR: drop file C:\\DROP (CHAIN.TXT) ends too early: it has 31 lines, the door reads 32."},
      {K::DobbsBat, "", "ERROR: drop file C:\\DROP (DOBBS.BAT) ends too early: it has 0 lines, the door reads 1."},
      {K::Door32Sys, file(1, {}), "ERROR: drop file C:\\DROP (DOOR32.SYS) ends too early: it has 1 line, the door reads 10."},
      {K::PcBoard, std::string(126, ' '), "ERROR: drop file C:\\DROP (PCBOARD.SYS) ends too early: it has 126 bytes, the door reads 127."},
      {K::DoorSys, file(19, {}) + "\x1A" + file(5, {}), "ERROR: drop file C:\\DROP (DOOR.SYS) ends too early: it has 19 lines, the door reads 20."},
  };
  for (const auto& c : cases) {
    // A new session for each case, so that the name checked below is the default and not one left
    // by an earlier case.
    DoorSession s;
    s.dropFilePath = "C:\\DROP";
    s.dropFileKind = c.kind;
    std::string error;
    EXPECT_FALSE(ParseDropFile(s, c.content, &error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(s.userName, "Unknown");  // left as it was
  }
}

// A folder of the test's own, with drop files written into it.
class DropFileFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and the real directory
    // name is known only after the call.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorda-drop-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static void write(const std::string& name, const std::string& content) {
    std::filesystem::path p(name);
    // A name such as "BIG/DOOR.SYS" needs its folder made first, because opening a stream for
    // writing does not create directories.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  std::filesystem::path dir_, old_;
};

TEST_F(DropFileFolder, TheFileTheBbsNamedNotAStaleOneInAnotherCase) {
  struct Kind {
    const char* lower;
    const char* upper;
    // Builds a file just long enough for its kind with the given caller name. The lambdas capture
    // nothing, which is what lets them convert to this plain function pointer.
    std::string (*content)(const std::string& name);
  } kinds[] = {
      {"door.sys", "DOOR.SYS", [](const std::string& n) { return file(20, {{1, "COM1:"}, {10, n}, {19, "30"}}); }},
      {"door32.sys", "DOOR32.SYS",
       [](const std::string& n) { return file(10, {{1, "2"}, {2, "5"}, {6, n}, {7, ""}, {9, "30"}}); }},
      {"dorinfo1.def", "DORINFO1.DEF",
       [](const std::string& n) { return file(12, {{4, "COM1"}, {7, n}, {8, "CALLER"}, {12, "30"}}); }},
  };
  for (const Kind& k : kinds) {
    // Each kind has its own folder, so the two spellings written below are the only candidates
    // there. The test needs a file system that tells case apart; elsewhere the second write would
    // replace the first file.
    const std::string node = std::string("node-") + k.lower + "/";
    write(node + k.lower, k.content("NEW"));
    write(node + k.upper, k.content("STALE"));
    struct Case {
      // An exact match wins, whichever spelling it has. A folder given in the wrong case is still
      // found, and the file name is then matched exactly inside it. The last case changes only the
      // first letter, as in "Door.sys", so it matches neither file exactly and both without regard
      // to case.
      std::string given;
      const char* userName;  // "": the not-found message
    } cases[] = {{node + k.lower, "New"}, {node + k.upper, "Stale"}, {"NODE-" + std::string(k.lower) + "/" + k.upper, "Stale"},
                 {node + char(std::toupper(k.lower[0])) + (k.lower + 1), ""}};
    for (const Case& c : cases) {
      CommandLineOptions options;
      options.dropFileName = c.given;
      options.dropFilePath = c.given;
      for (char& ch : options.dropFilePath) ch = char(std::toupper((unsigned char)ch));
      std::string console;
      auto start = RunStartup(options, LocalDateTime{}, console);
      if (*c.userName) {
        ASSERT_TRUE(start) << c.given << ": " << console;
        // Only the beginning is compared, because DORINFO joins two lines and its name goes on
        // after "New" or "Stale".
        EXPECT_EQ(start->session.userName.substr(0, std::string(c.userName).size()), c.userName) << c.given;
      } else {
        // Neither is the name as written: the message names both.
        EXPECT_FALSE(start) << c.given;
        // The message gives the resolved path, so the expected one is resolved too, in case the
        // temporary directory is reached through a symbolic link.
        const std::string node = std::filesystem::canonical(dir_).string() + "/node-" + k.lower + "/";
        EXPECT_EQ(console, "\nERROR: there is no drop file " + c.given + " as written, and 2 files differ from it "
                           "only in case, " + node + k.upper + " and " + node + k.lower +
                           "; the door does not guess which one is meant.\n");
      }
    }
  }
}

TEST_F(DropFileFolder, LinesAreBoundedWhateverTheFileHolds) {
  // A 20 MB name line: the name is cut, the lines after it still count.
  const std::string big(20 << 20, 'N');
  write("BIG/DOOR.SYS", file(20, {{1, "COM1:"}, {2, "2400"}, {10, big}, {19, "7"}}));
  // The CR LF after line 1 torn between two reads of 16384 bytes.
  write("TORN/DOOR.SYS", file(20, {{1, "COM1:" + std::string(16383 - 5, 'x')}, {2, "2400"}, {19, "7"}}));
  // More than the door looks at, with no line end at all.
  write("HUGE/DOOR.SYS", std::string(kMaxDropFileBytes + 10, 'x'));

  // Notes report what was cut from a file that may still be usable, while error explains why there
  // is no session.
  std::vector<std::string> notes;
  std::string error;
  auto session = SessionFromDropFile("BIG/DOOR.SYS", &error, &notes);
  ASSERT_TRUE(session) << error;
  // The capitals remain because this call returns the name as read, without the proper form seen
  // after RunStartup.
  EXPECT_EQ(session->userName, std::string(kMaxDropFileLine, 'N'));
  EXPECT_EQ(session->minutesLeft, "7");
  EXPECT_EQ(notes, std::vector<std::string>{"drop file BIG/DOOR.SYS: line 10 is longer than 1024 bytes; the door "
                                            "takes its first 1024."});

  notes.clear();
  session = SessionFromDropFile("TORN/DOOR.SYS", &error, &notes);
  ASSERT_TRUE(session) << error;
  EXPECT_EQ(session->connectSpeed, "2400 Baud");
  EXPECT_EQ(session->minutesLeft, "7");
  EXPECT_EQ(notes.size(), 1u);  // line 1, cut

  notes.clear();
  EXPECT_FALSE(SessionFromDropFile("HUGE/DOOR.SYS", &error, &notes));
  EXPECT_EQ(error, "ERROR: drop file HUGE/DOOR.SYS (DOOR.SYS) ends too early: it has 1 line, the door reads 20.");
  // The size has to be certain before notes[1] is read. Content without a line end still counts as
  // one line, which is why the error speaks of 1 line.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1], "drop file HUGE/DOOR.SYS: the door reads no more than its first 67108864 bytes.");
}

TEST(DropFile, UnreadableFileIsNamed) {
  // A FIFO in the drop file's place would hold a reader that opens it
  // plainly until someone writes to it.
  auto dir = std::filesystem::temp_directory_path() / ("vorda-fifo-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "DOOR.SYS").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  DoorSession s;
  s.dropFilePath = s.dropFileName = fifo;
  s.dropFileKind = DropFileKind::DoorSys;
  std::string error;
  // Nothing ever writes to the FIFO, so the reader has to refuse it without waiting, or the test
  // would hang here.
  EXPECT_FALSE(readDropFile(s, &error));
  EXPECT_EQ(error, "ERROR: cannot read the drop file " + fifo + " (" + fifo + ": not a plain file).");
  std::filesystem::remove_all(dir);
}

}  // namespace

// The name a caller plays under depends on the drop file's kind: a sysop who
// offers two kinds splits every player in two, and --check says which.
TEST(DropFile, CheckSaysWhichNameTheCallerPlaysUnder) {
  // Only DOOR32.SYS has an alias line among these kinds, and it comes before the real name unless
  // it is blank. The long name is cut after 25 characters: "Bartholomew " takes 12 and
  // "Fortescue-Smy" the other 13.
  struct Case {
    DropFileKind kind;
    std::string content;
    const char* line;
  } const cases[] = {
      {DropFileKind::Door32Sys, file(11, {{1, "2"}, {2, "5"}, {6, "Jean-Luc Picard"}, {7, "Locutus"}}),
       "plays as: Locutus (DOOR32.SYS line 7, the alias)\n"},
      {DropFileKind::Door32Sys, file(11, {{1, "2"}, {2, "5"}, {6, "Jean-Luc Picard"}, {7, "  "}}),
       "plays as: Jean-Luc Picard (DOOR32.SYS line 6, the real name: line 7 has no alias)\n"},
      {DropFileKind::DoorSys, file(20, {{1, "COM0:STDIO"}, {10, "Jean-Luc Picard"}}),
       "plays as: Jean-Luc Picard (DOOR.SYS line 10, the real name)\n"},
      // The score file keeps 25 characters of a name, and finds the row by them.
      {DropFileKind::ChainTxt, file(32, {{3, "Bartholomew Fortescue-Smythe III"}}),
       "plays as: Bartholomew Fortescue-Smy (CHAIN.TXT line 3, the real name)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribePlayer(parsed(c.kind, c.content)), c.line);
  // A session that no drop file has filled keeps its default name and counts as local mode.
  EXPECT_EQ(DescribePlayer(DoorSession{}), "plays as: Unknown (local mode)\n");
}
