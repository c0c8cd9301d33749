#include "session/drop_file.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "session/text_helpers.h"
#include "terminal/text_helpers.h"

namespace vorda {

// The file holds the one table of the kinds.  A reader that no row names
// is never called: the build fails on it, as on a kind without a row.
#pragma GCC diagnostic error "-Wunused-function"

class DropFileText {
 public:
  explicit DropFileText(const std::vector<std::string>& lines) : lines_(&lines) {}
  explicit DropFileText(std::string_view block) : block_(block) {}
  // Line n (1-based) of a file already known to be long enough.
  const std::string& line(int n) const { return (*lines_)[size_t(n - 1)]; }
  // Bytes `from` to `to` (1-based, both included) of the block.
  std::string_view bytes(int from, int to) const { return block_.substr(size_t(from - 1), size_t(to - from + 1)); }
  char byte(int n) const { return block_[size_t(n - 1)]; }

 private:
  const std::vector<std::string>* lines_ = nullptr;
  std::string_view block_;
};

namespace {

using Lines = std::vector<std::string>;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Drops trailing blanks only, as fixed-width fields are padded; a text of nothing but blanks
// becomes empty.
std::string trimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// The port digit ends its line in the kinds that use this: "COM1" gives "1", and an empty line
// gives an empty text.
std::string lastChar(const std::string& line) { return line.empty() ? "" : line.substr(line.size() - 1); }

// Keeps a huge number in a drop file from wrapping when it is narrowed to int.
int clampInt(int64_t v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v); }

// DOOR.SYS line 1 after the colon: "STDIO", "SOCKET<n>" or "HANDLE<n>".
DropTransport doorSysTransport(const std::string& line1) {
  // "COM0:SOCKET12" leaves "SOCKET12" after the colon, then "12" after the prefix, and so Socket
  // with descriptor 12. A line without a colon, such as "COM1", names no transport.
  size_t colon = line1.find(':');
  if (colon == std::string::npos) return {};
  std::string named = upperAscii(trimRight(std::string_view(line1).substr(colon + 1)));
  if (named == "STDIO") return {DropTransportKind::Stdio, -1};
  for (auto [prefix, kind] : {std::pair{"SOCKET", DropTransportKind::Socket}, std::pair{"HANDLE", DropTransportKind::Handle}}) {
    std::string_view p = prefix;
    // A bare "SOCKET" without a number is passed over here and ends as no transport.
    if (named.size() <= p.size() || named.compare(0, p.size(), p) != 0) continue;
    std::string digits = named.substr(p.size());
    // Nine digits at most keep std::stoi within an int (999999999 fits), and the digit test rules
    // out signs and blanks, so the conversion cannot throw.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return {};
    return {kind, std::stoi(digits)};
  }
  return {};
}

// The readers, one per kind.  Each is called with as many lines (or bytes)
// as its row's extent.

void readDorinfo(DoorSession& s, const DropFileText& t) {
  s.commPort = lastChar(t.line(4));
  s.connectSpeed = t.line(5);
  s.userName = t.line(7) + " " + t.line(8);
  s.graphics = t.line(10);
  s.minutesLeft = t.line(12);
}

void readDoorSys(DoorSession& s, const DropFileText& t) {
  s.commPort = t.line(1).size() >= 4 ? t.line(1).substr(3, 1) : "";
  s.transport = doorSysTransport(t.line(1));
  s.connectSpeed = t.line(2) + " Baud";
  s.userName = t.line(10);
  s.minutesLeft = t.line(19);
  s.graphics = (t.line(20) == "GR" || t.line(20) == "RIP") ? "1" : "";
}

void readInfoBbs(DoorSession& s, const DropFileText& t) {
  s.userName = t.line(1);
  s.connectSpeed = t.line(2);
  s.commPort = t.line(3);
  if (t.line(5) == "TRUE") s.commPort = "0";
  s.minutesLeft = t.line(7);
  s.graphics = t.line(8) == "TRUE" ? "1" : "";
}

void readCallInfo(DoorSession& s, const DropFileText& t) {
  s.userName = t.line(1);
  std::string code = std::to_string(WholeNumber(t.line(2)));
  s.connectSpeed = code == "1"   ? "300 Baud"
                   : code == "2" ? "1200 Baud"
                   : code == "3" ? "9600 Baud"
                   : code == "4" ? "2400 Baud"
                                 : code;
  s.minutesLeft = t.line(5);
  s.graphics = t.line(6) == "MONO" ? "" : "1";
  s.commPort = lastChar(t.line(29));
  if (t.line(28) == "LOCAL") s.commPort = "0";
}

void readSfDat(DoorSession& s, const DropFileText& t) {
  s.userName = t.line(2);
  s.connectSpeed = t.line(5) + " Baud";
  s.commPort = t.line(6);
  s.minutesLeft = t.line(7);
  s.graphics = t.line(10) == "TRUE" ? "1" : "";
}

void readChainTxt(DoorSession& s, const DropFileText& t) {
  s.userName = t.line(3);
  s.graphics = t.line(14);
  s.minutesLeft = std::to_string(WholeNumber(t.line(16)) / 60);
  s.connectSpeed = t.line(20);
  s.commPort = t.line(21);
}

// PCBOARD.SYS: fields at fixed positions of its first 127 bytes.
void readPcBoard(DoorSession& s, const DropFileText& t) {
  s.graphics = t.byte(12) == 'Y' ? "1" : "";
  s.connectSpeed = trimRight(t.bytes(19, 23));
  s.userName = trimRight(t.bytes(85, 109));
  int16_t minutes = int16_t(uint16_t(uint8_t(t.byte(110)) | (uint8_t(t.byte(111)) << 8)));
  s.minutesLeft = std::to_string(minutes);
  s.commPort = std::string(1, t.byte(126));
}

void readDobbsBat(DoorSession& s, const DropFileText& t) {
  std::vector<std::string> words = SplitFields(t.line(1), 3, " ");
  words.resize(3);
  s.connectSpeed = words[1];
  s.commPort = words[2];
  s.userName = "Unknown";
  s.graphics = "1";
  s.minutesLeft = "180";
}

void readDoor32Sys(DoorSession& s, const DropFileText& t) {
  s.door32CommType = clampInt(WholeNumber(t.line(1)));
  s.door32Handle = clampInt(WholeNumber(t.line(2)));
  s.commPort = s.door32CommType == 0 ? "0" : std::to_string(s.door32Handle);
  if (s.door32CommType == 1) s.transport = {DropTransportKind::Handle, s.door32Handle};
  if (s.door32CommType == 2) s.transport = {DropTransportKind::Socket, s.door32Handle};
  s.connectSpeed = t.line(3) + " Baud";
  bool noAlias = t.line(7).find_first_not_of(' ') == std::string::npos;
  s.userName = noAlias ? t.line(6) : t.line(7);
  s.door32Alias = !noAlias;
  s.minutesLeft = t.line(9);
  // WWIV (line 4 names the BBS program: "WWIV 5.9.0") writes the time left
  // in seconds on Linux; every other BBS writes minutes.
  if (upperAscii(t.line(4)).rfind("WWIV", 0) == 0) {
    s.minutesLeft = std::to_string(WholeNumber(t.line(9)) / 60);
    s.dropFileMend = "line 4 names " + t.line(4) + ", which writes line 9 in seconds: " + t.line(9) +
                     " seconds are " + s.minutesLeft + " minutes";
  }
  int64_t emulation = WholeNumber(t.line(10));
  // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 and up newer ANSI-based ones.
  s.graphics = emulation <= 0 ? "0" : emulation == 2 ? "2" : "1";
}

std::string door32Details(const DoorSession& s) {
  return "comm type (DOOR32.SYS line 1): " + std::to_string(s.door32CommType) +
         "\nhandle (DOOR32.SYS line 2): " + std::to_string(s.door32Handle) + "\n";
}

using L = DropFileLayout;

// The kinds, in the order of their codes: the name tests run in this
// order, and the last one that matches wins.
constexpr DropFileKindRow kKinds[] = {
    {DropFileKind::Dorinfo, "DORINFO", "DORINFO*.DEF", {"DORINFO"}, L::Lines, 12, readDorinfo,
     {"lines 7 and 8", "line 5", "line 4", "line 10", "line 12"}, "DORINFO lines 7 and 8, first and last name"},
    {DropFileKind::DoorSys, "DOOR.SYS", "DOOR.SYS", {"DOOR.SYS"}, L::Lines, 20, readDoorSys,
     {"line 10", "line 2", "line 1", "line 20", "line 19"}, "DOOR.SYS line 10, the real name"},
    {DropFileKind::InfoBbs, "INFO.BBS", "INFO.BBS", {"INFO.BBS", nullptr, true}, L::Lines, 9, readInfoBbs,
     {"line 1", "line 2", "lines 3 and 5", "line 8", "line 7"}, "INFO.BBS line 1"},
    {DropFileKind::CallInfo, "CALLINFO.BBS", "CALLINFO.BBS", {"CALLINF"}, L::Lines, 29, readCallInfo,
     {"line 1", "line 2", "lines 28 and 29", "line 6", "line 5"}, "CALLINFO.BBS line 1"},
    {DropFileKind::SfDat, "SFxxx.DAT", "SF*.DAT", {"SF", ".DAT"}, L::Lines, 11, readSfDat,
     {"line 2", "line 5", "line 6", "line 10", "line 7"}, "SFxxx.DAT line 2"},
    {DropFileKind::ChainTxt, "CHAIN.TXT", "CHAIN.TXT", {"CHAIN.TXT"}, L::Lines, 32, readChainTxt,
     {"line 3", "line 20", "line 21", "line 14", "line 16, seconds as minutes"}, "CHAIN.TXT line 3, the real name"},
    {DropFileKind::PcBoard, "PCBOARD.SYS", "PCBOARD.SYS", {"PCBOARD"}, L::Block, 127, readPcBoard,
     {"bytes 85 to 109", "bytes 19 to 23", "byte 126", "byte 12", "bytes 110 and 111"},
     "PCBOARD.SYS, the user's name"},
    {DropFileKind::DobbsBat, "DOBBS.BAT", "DOBBS.BAT", {"DOBBS.BAT"}, L::Lines, 1, readDobbsBat,
     {nullptr, "line 1, word 2", "line 1, word 3", nullptr, nullptr}, "DOBBS.BAT names nobody"},
    {DropFileKind::Door32Sys, "DOOR32.SYS", "DOOR32.SYS", {"DOOR32.SYS"}, L::Lines, 10, readDoor32Sys,
     {"line 6", "line 3", "lines 1 and 2", "line 10", "line 9"},
     "DOOR32.SYS line 6, the real name: line 7 has no alias", "line 7", "DOOR32.SYS line 7, the alias",
     door32Details},
};

// Whether a kind is read from a file.  Every kind is named here (the build
// fails on one left out), so the count of kinds below is the enum's.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr bool readFromAFile(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::Unrecognised:
    case DropFileKind::Local:
      return false;
    case DropFileKind::Dorinfo:
    case DropFileKind::DoorSys:
    case DropFileKind::InfoBbs:
    case DropFileKind::CallInfo:
    case DropFileKind::SfDat:
    case DropFileKind::ChainTxt:
    case DropFileKind::PcBoard:
    case DropFileKind::DobbsBat:
    case DropFileKind::Door32Sys:
      return true;
  }
  return false;
}
#pragma GCC diagnostic pop

// The kinds read from a file have the codes 1, 2, 3, ... with none left out.
constexpr int kindsReadFromAFile() {
  int count = 0;
  while (readFromAFile(DropFileKind(count + 1))) ++count;
  return count;
}

// Every kind has its row, at the place of its code, with a reader, a name
// test, an extent and the names --check and --help show.
constexpr bool everyRowInPlace() {
  if (std::size(kKinds) != size_t(kindsReadFromAFile())) return false;
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    const DropFileKindRow& row = kKinds[i];
    if (int(row.kind) != int(i) + 1 || !row.read || !row.test.part || row.extent < 1 || !row.name ||
        !row.files || !row.player || (row.aliasName == nullptr) != (row.aliasPlayer == nullptr))
      return false;
  }
  return true;
}
static_assert(everyRowInPlace(), "each drop-file kind needs one row of kKinds, in the order of the codes");

}  // namespace

bool DropFileNameTest::matches(std::string_view p) const {
  const std::string_view want = part;
  const bool found = atEnd ? p.size() >= want.size() && p.substr(p.size() - want.size()) == want : contains(p, want);
  return found && (!alsoPart || contains(p, alsoPart));
}

std::span<const DropFileKindRow> DropFileKinds() { return kKinds; }

const DropFileKindRow* DropFileKindRowOf(DropFileKind kind) {
  const int code = int(kind);
  return code >= 1 && size_t(code) <= std::size(kKinds) ? &kKinds[code - 1] : nullptr;
}

DropFileKind detectDropFileKind(std::string_view p) {
  DropFileKind kind = DropFileKind::Unrecognised;
  for (const DropFileKindRow& row : kKinds)
    if (row.test.matches(p)) kind = row.kind;
  return kind;
}

const char* DropFileKindName(DropFileKind kind) {
  if (const DropFileKindRow* row = DropFileKindRowOf(kind)) return row->name;
  return kind == DropFileKind::Local ? "local" : "unrecognised";
}

std::string KnownDropFileNames() {
  std::string out;
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    if (i > 0) out += i + 1 == std::size(kKinds) ? " or " : ", ";
    out += kKinds[i].files;
  }
  return out;
}

namespace {

// The first lines of a drop file, gathered as its bytes come: no more lines
// than the kind reads, each cut to kMaxDropFileLine bytes (the rest of a
// longer line is read past), and the whole file looked at only up to
// kMaxDropFileBytes.  A Ctrl-Z ends a text file as DOS wrote it.
class LineGatherer {
 public:
  explicit LineGatherer(size_t wanted) : wanted_(wanted) { lines_.reserve(wanted); }

  // Takes the next bytes; false once nothing more is wanted.
  bool feed(std::string_view bytes) {
    // All state is in members, so a line, or a CR LF pair, may be split between two calls. Once
    // this has returned false it must not be called again for the same file.
    size_t i = 0;
    while (i < bytes.size()) {
      if (done()) return false;
      if (!special(bytes[i])) {
        // A run of the line's own bytes is taken at once, as far as the
        // bytes the door looks at go.
        size_t end = i + 1;
        while (end < bytes.size() && !special(bytes[end])) ++end;
        // seen_ is at most the bound here, so the subtraction cannot wrap. At the bound the run is
        // empty and the next byte marks the file as too big; a file of exactly kMaxDropFileBytes
        // passes.
        const size_t run = std::min(end - i, kMaxDropFileBytes - seen_);
        take(bytes.substr(i, run));
        seen_ += run;
        afterCr_ = false;
        i += run;
        if (i < end) {  // a byte past the ones the door looks at
          tooBig_ = true;
          return false;
        }
        continue;
      }
      const char c = bytes[i++];
      if (++seen_ > kMaxDropFileBytes) {
        tooBig_ = true;
        return false;
      }
      // The CR has already ended the line, so its LF must not end an empty second one.
      // "A\r\n\r\nB" gives "A", an empty line and "B".
      if (afterCr_ && c == '\n') {  // the LF of a CR LF
        afterCr_ = false;
        continue;
      }
      afterCr_ = c == '\r';
      // The line in progress is not ended here; finish() adds it if it has any bytes.
      if (c == '\x1A') {
        ended_ = true;
        return false;
      }
      endLine();  // a CR or an LF
    }
    // Says no as soon as the last wanted line is complete, which spares the caller another chunk.
    return !done();
  }

  // The lines once the bytes have ended (a last line without an end counts).
  std::vector<std::string> finish() {
    // Only a line with bytes counts: "A\r\n" is one line, not two. The lines are moved out, so
    // this is called once; notes() does not need them and may follow.
    if (open_ || cutNow_) endLine();
    return std::move(lines_);
  }

  // What the sysop is told about a file that was not taken whole.
  void notes(const std::string& path, std::vector<std::string>* out) const {
    if (!out) return;
    for (size_t n : cut_)
      out->push_back("drop file " + path + ": line " + std::to_string(n) + " is longer than " +
                     std::to_string(kMaxDropFileLine) + " bytes; the door takes its first " +
                     std::to_string(kMaxDropFileLine) + ".");
    if (tooBig_)
      out->push_back("drop file " + path + ": the door reads no more than its first " +
                     std::to_string(kMaxDropFileBytes) + " bytes.");
  }

 private:
  static bool special(char c) { return c == '\r' || c == '\n' || c == '\x1A'; }
  bool done() const { return ended_ || lines_.size() >= wanted_; }
  // The line's own bytes: kept up to kMaxDropFileLine, the rest read past.
  void take(std::string_view run) {
    if (run.empty()) return;
    // line_ never grows past its bound, so this cannot wrap. With 1000 bytes held and a run of
    // 100, 24 are kept and the line is noted as cut.
    const size_t kept = std::min(run.size(), kMaxDropFileLine - line_.size());
    if (kept > 0) {
      line_.append(run.substr(0, kept));
      open_ = true;
    }
    // cutNow_ lasts until the line ends, so a long line that comes in many runs is noted once.
    if (kept < run.size() && !cutNow_) {
      cutNow_ = true;
      cut_.push_back(lines_.size() + 1);
    }
  }
  void endLine() {
    if (lines_.size() < wanted_) lines_.push_back(std::move(line_));
    // A moved-from string has no specified content, so it is cleared before the next line is
    // appended to it.
    line_.clear();
    open_ = cutNow_ = false;
  }

  size_t wanted_;
  std::vector<std::string> lines_;
  std::string line_;
  std::vector<size_t> cut_;  // 1-based numbers of the lines that were cut
  size_t seen_ = 0;
  bool open_ = false, cutNow_ = false, afterCr_ = false, ended_ = false, tooBig_ = false;
};

// The opening both length errors share; the caller adds what was found and what is needed.
std::string tooShortStart(const DoorSession& session) {
  return "ERROR: drop file " + session.dropFilePath + " (" + DropFileKindName(session.dropFileKind) +
         ") ends too early: it has ";
}

// Fills the session from the lines of a text kind; a file too short for
// its kind leaves it as it was.
bool readLines(DoorSession& session, const DropFileKindRow& row, const Lines& lines, std::string* error) {
  if (int(lines.size()) < row.extent) {
    if (error)
      *error = tooShortStart(session) + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
               ", the door reads " + std::to_string(row.extent) + ".";
    return false;
  }
  row.read(session, DropFileText(lines));
  return true;
}

bool readBlock(DoorSession& session, const DropFileKindRow& row, std::string_view block, std::string* error) {
  if (block.size() < size_t(row.extent)) {
    if (error)
      *error = tooShortStart(session) + std::to_string(block.size()) + " bytes, the door reads " +
               std::to_string(row.extent) + ".";
    return false;
  }
  row.read(session, DropFileText(block.substr(0, size_t(row.extent))));
  return true;
}

const DropFileKindRow* rowOrError(const DoorSession& session, std::string* error) {
  const DropFileKindRow* row = DropFileKindRowOf(session.dropFileKind);
  if (!row && error) *error = "ERROR: " + session.dropFilePath + " is of no drop-file kind the door reads.";
  return row;
}

}  // namespace

bool ParseDropFile(DoorSession& session, std::string_view content, std::string* error,
                   std::vector<std::string>* notes) {
  const DropFileKindRow* row = rowOrError(session, error);
  if (!row) return false;
  if (row->layout == DropFileLayout::Block)
    return readBlock(session, *row, content.substr(0, std::min(content.size(), size_t(row->extent))), error);
  LineGatherer gather(size_t(row->extent));
  gather.feed(content);
  Lines lines = gather.finish();
  gather.notes(ShownDropFileName(session), notes);
  return readLines(session, *row, lines, error);
}

bool readDropFile(DoorSession& session, std::string* error, std::vector<std::string>* notes) {
  if (!rowOrError(session, error)) return false;
  const std::optional<std::string> path = findNamedFile(session.dropFileName);
  if (!path) {
    if (error) *error = "ERROR: " + session.dropFilePath + " not found or BBS type not recognized.";
    return false;
  }
  return ReadDropFileAt(session, *path, error, notes);
}

bool ReadDropFileAt(DoorSession& session, const std::string& path, std::string* error,
                    std::vector<std::string>* notes) {
  const DropFileKindRow* row = rowOrError(session, error);
  if (!row) return false;
  const bool block = row->layout == DropFileLayout::Block;
  const size_t extent = size_t(row->extent);
  LineGatherer gather(block ? 0 : extent);
  std::string head;  // a block kind: its first bytes
  std::string reason;
  bool read = readFoundFileInChunks(
      path,
      [&](std::string_view bytes) {
        if (!block) return gather.feed(bytes);
        head.append(bytes.substr(0, std::min(bytes.size(), extent - head.size())));
        return head.size() < extent;
      },
      &reason);
  if (!read) {
    if (error) *error = "ERROR: cannot read the drop file " + session.dropFilePath + " (" + reason + ").";
    return false;
  }
  if (block) return readBlock(session, *row, head, error);
  Lines lines = gather.finish();
  gather.notes(ShownDropFileName(session), notes);
  return readLines(session, *row, lines, error);
}

}  // namespace vorda
