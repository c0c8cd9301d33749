#include "session/drop_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "session/text_helpers.h"
#include "terminal/text_helpers.h"

namespace vorda {

namespace {

using Lines = std::vector<std::string>;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string trimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string lastChar(const std::string& line) { return line.empty() ? "" : line.substr(line.size() - 1); }

int clampInt(int64_t v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v); }

// The lines each kind reads, its last skipped line included.
int linesRead(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::Dorinfo: return 12;
    case DropFileKind::DoorSys: return 20;
    case DropFileKind::InfoBbs: return 9;
    case DropFileKind::CallInfo: return 29;
    case DropFileKind::SfDat: return 11;
    case DropFileKind::ChainTxt: return 32;
    case DropFileKind::DobbsBat: return 1;
    case DropFileKind::Door32Sys: return 10;
    default: return 0;
  }
}

// DOOR.SYS line 1 after the colon: "STDIO", "SOCKET<n>" or "HANDLE<n>".
DropTransport doorSysTransport(const std::string& line1) {
  size_t colon = line1.find(':');
  if (colon == std::string::npos) return {};
  std::string named = upperAscii(trimRight(std::string_view(line1).substr(colon + 1)));
  if (named == "STDIO") return {DropTransportKind::Stdio, -1};
  for (auto [prefix, kind] : {std::pair{"SOCKET", DropTransportKind::Socket}, std::pair{"HANDLE", DropTransportKind::Handle}}) {
    std::string_view p = prefix;
    if (named.size() <= p.size() || named.compare(0, p.size(), p) != 0) continue;
    std::string digits = named.substr(p.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return {};
    return {kind, std::stoi(digits)};
  }
  return {};
}

// Line n (1-based) of a file already known to be long enough.
struct Reader {
  const Lines& lines;
  const std::string& operator()(int n) const { return lines[size_t(n - 1)]; }
};

void readDorinfo(DoorSession& s, Reader line) {
  s.commPort = lastChar(line(4));
  s.connectSpeed = line(5);
  s.userName = line(7) + " " + line(8);
  s.graphics = line(10);
  s.minutesLeft = line(12);
}

void readDoorSys(DoorSession& s, Reader line) {
  s.commPort = line(1).size() >= 4 ? line(1).substr(3, 1) : "";
  s.transport = doorSysTransport(line(1));
  s.connectSpeed = line(2) + " Baud";
  s.userName = line(10);
  s.minutesLeft = line(19);
  s.graphics = (line(20) == "GR" || line(20) == "RIP") ? "1" : "";
}

void readInfoBbs(DoorSession& s, Reader line) {
  s.userName = line(1);
  s.connectSpeed = line(2);
  s.commPort = line(3);
  if (line(5) == "TRUE") s.commPort = "0";
  s.minutesLeft = line(7);
  s.graphics = line(8) == "TRUE" ? "1" : "";
}

void readCallInfo(DoorSession& s, Reader line) {
  s.userName = line(1);
  std::string code = std::to_string(WholeNumber(line(2)));
  s.connectSpeed = code == "1"   ? "300 Baud"
                   : code == "2" ? "1200 Baud"
                   : code == "3" ? "9600 Baud"
                   : code == "4" ? "2400 Baud"
                                 : code;
  s.minutesLeft = line(5);
  s.graphics = line(6) == "MONO" ? "" : "1";
  s.commPort = lastChar(line(29));
  if (line(28) == "LOCAL") s.commPort = "0";
}

void readSfDat(DoorSession& s, Reader line) {
  s.userName = line(2);
  s.connectSpeed = line(5) + " Baud";
  s.commPort = line(6);
  s.minutesLeft = line(7);
  s.graphics = line(10) == "TRUE" ? "1" : "";
}

void readChainTxt(DoorSession& s, Reader line) {
  s.userName = line(3);
  s.graphics = line(14);
  s.minutesLeft = std::to_string(WholeNumber(line(16)) / 60);
  s.connectSpeed = line(20);
  s.commPort = line(21);
}

void readDobbsBat(DoorSession& s, Reader line) {
  std::vector<std::string> words = SplitFields(line(1), 3, " ");
  words.resize(3);
  s.connectSpeed = words[1];
  s.commPort = words[2];
  s.userName = "Unknown";
  s.graphics = "1";
  s.minutesLeft = "180";
}

void readDoor32Sys(DoorSession& s, Reader line) {
  s.door32CommType = clampInt(WholeNumber(line(1)));
  s.door32Handle = clampInt(WholeNumber(line(2)));
  s.commPort = s.door32CommType == 0 ? "0" : std::to_string(s.door32Handle);
  if (s.door32CommType == 1) s.transport = {DropTransportKind::Handle, s.door32Handle};
  if (s.door32CommType == 2) s.transport = {DropTransportKind::Socket, s.door32Handle};
  s.connectSpeed = line(3) + " Baud";
  bool noAlias = line(7).find_first_not_of(' ') == std::string::npos;
  s.userName = noAlias ? line(6) : line(7);
  s.door32Alias = !noAlias;
  s.minutesLeft = line(9);
  int64_t emulation = WholeNumber(line(10));
  // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 and up newer ANSI-based ones.
  s.graphics = emulation <= 0 ? "0" : emulation == 2 ? "2" : "1";
}

// PCBOARD.SYS: fields at fixed positions of its first 127 bytes.
void readPcBoard(DoorSession& s, std::string_view block) {
  auto bytes = [&](int from, int to) { return block.substr(size_t(from - 1), size_t(to - from + 1)); };
  s.graphics = block[11] == 'Y' ? "1" : "";
  s.connectSpeed = trimRight(bytes(19, 23));
  s.userName = trimRight(bytes(85, 109));
  int16_t minutes = int16_t(uint16_t(uint8_t(block[109]) | (uint8_t(block[110]) << 8)));
  s.minutesLeft = std::to_string(minutes);
  s.commPort = std::string(1, block[125]);
}

}  // namespace

DropFileKind detectDropFileKind(std::string_view p) {
  DropFileKind kind = DropFileKind::Unrecognised;
  if (contains(p, "DORINFO")) kind = DropFileKind::Dorinfo;
  if (contains(p, "DOOR.SYS")) kind = DropFileKind::DoorSys;
  if (p.size() >= 8 && p.substr(p.size() - 8) == "INFO.BBS") kind = DropFileKind::InfoBbs;
  if (contains(p, "CALLINF")) kind = DropFileKind::CallInfo;
  if (contains(p, "SF") && contains(p, ".DAT")) kind = DropFileKind::SfDat;
  if (contains(p, "CHAIN.TXT")) kind = DropFileKind::ChainTxt;
  if (contains(p, "PCBOARD")) kind = DropFileKind::PcBoard;
  if (contains(p, "DOBBS.BAT")) kind = DropFileKind::DobbsBat;
  if (contains(p, "DOOR32.SYS")) kind = DropFileKind::Door32Sys;
  return kind;
}

const char* DropFileKindName(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::Unrecognised: return "unrecognised";
    case DropFileKind::Local: return "local";
    case DropFileKind::Dorinfo: return "DORINFO";
    case DropFileKind::DoorSys: return "DOOR.SYS";
    case DropFileKind::InfoBbs: return "INFO.BBS";
    case DropFileKind::CallInfo: return "CALLINFO.BBS";
    case DropFileKind::SfDat: return "SFxxx.DAT";
    case DropFileKind::ChainTxt: return "CHAIN.TXT";
    case DropFileKind::PcBoard: return "PCBOARD.SYS";
    case DropFileKind::DobbsBat: return "DOBBS.BAT";
    case DropFileKind::Door32Sys: return "DOOR32.SYS";
  }
  return "unrecognised";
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
    size_t i = 0;
    while (i < bytes.size()) {
      if (done()) return false;
      if (!special(bytes[i])) {
        // A run of the line's own bytes is taken at once, as far as the
        // bytes the door looks at go.
        size_t end = i + 1;
        while (end < bytes.size() && !special(bytes[end])) ++end;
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
      if (afterCr_ && c == '\n') {  // the LF of a CR LF
        afterCr_ = false;
        continue;
      }
      afterCr_ = c == '\r';
      if (c == '\x1A') {
        ended_ = true;
        return false;
      }
      endLine();  // a CR or an LF
    }
    return !done();
  }

  // The lines once the bytes have ended (a last line without an end counts).
  std::vector<std::string> finish() {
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
    const size_t kept = std::min(run.size(), kMaxDropFileLine - line_.size());
    if (kept > 0) {
      line_.append(run.substr(0, kept));
      open_ = true;
    }
    if (kept < run.size() && !cutNow_) {
      cutNow_ = true;
      cut_.push_back(lines_.size() + 1);
    }
  }
  void endLine() {
    if (lines_.size() < wanted_) lines_.push_back(std::move(line_));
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

constexpr size_t kPcBoardBlock = 127;

std::string tooShortStart(const DoorSession& session) {
  return "ERROR: drop file " + session.dropFilePath + " (" + DropFileKindName(session.dropFileKind) +
         ") ends too early: it has ";
}

// Fills the session from the lines of a text kind; a file too short for
// its kind leaves it as it was.
bool readLines(DoorSession& session, const Lines& lines, std::string* error) {
  const DropFileKind kind = session.dropFileKind;
  const int need = linesRead(kind);
  if (int(lines.size()) < need) {
    if (error)
      *error = tooShortStart(session) + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
               ", the door reads " + std::to_string(need) + ".";
    return false;
  }
  Reader line{lines};
  switch (kind) {
    case DropFileKind::Dorinfo: readDorinfo(session, line); break;
    case DropFileKind::DoorSys: readDoorSys(session, line); break;
    case DropFileKind::InfoBbs: readInfoBbs(session, line); break;
    case DropFileKind::CallInfo: readCallInfo(session, line); break;
    case DropFileKind::SfDat: readSfDat(session, line); break;
    case DropFileKind::ChainTxt: readChainTxt(session, line); break;
    case DropFileKind::DobbsBat: readDobbsBat(session, line); break;
    case DropFileKind::Door32Sys: readDoor32Sys(session, line); break;
    default: break;
  }
  return true;
}

bool readBlock(DoorSession& session, std::string_view block, std::string* error) {
  if (block.size() < kPcBoardBlock) {
    if (error)
      *error = tooShortStart(session) + std::to_string(block.size()) + " bytes, the door reads " +
               std::to_string(kPcBoardBlock) + ".";
    return false;
  }
  readPcBoard(session, block.substr(0, kPcBoardBlock));
  return true;
}

bool knownKind(const DoorSession& session, std::string* error) {
  if (session.dropFileKind == DropFileKind::PcBoard || linesRead(session.dropFileKind) > 0) return true;
  if (error) *error = "ERROR: " + session.dropFilePath + " is of no drop-file kind the door reads.";
  return false;
}

}  // namespace

bool parseDropFile(DoorSession& session, std::string_view content, std::string* error,
                   std::vector<std::string>* notes) {
  if (!knownKind(session, error)) return false;
  if (session.dropFileKind == DropFileKind::PcBoard)
    return readBlock(session, content.substr(0, std::min(content.size(), kPcBoardBlock)), error);
  LineGatherer gather(size_t(linesRead(session.dropFileKind)));
  gather.feed(content);
  Lines lines = gather.finish();
  gather.notes(ShownDropFileName(session), notes);
  return readLines(session, lines, error);
}

bool readDropFile(DoorSession& session, std::string* error, std::vector<std::string>* notes) {
  if (!knownKind(session, error)) return false;
  const std::optional<std::string> path = findNamedFile(session.dropFileName);
  if (!path) {
    if (error) *error = "ERROR: " + session.dropFilePath + " not found or BBS type not recognized.";
    return false;
  }
  return readDropFileAt(session, *path, error, notes);
}

bool readDropFileAt(DoorSession& session, const std::string& path, std::string* error,
                    std::vector<std::string>* notes) {
  if (!knownKind(session, error)) return false;
  const bool block = session.dropFileKind == DropFileKind::PcBoard;
  LineGatherer gather(block ? 0 : size_t(linesRead(session.dropFileKind)));
  std::string head;  // PCBOARD.SYS: its first bytes
  std::string reason;
  bool read = readFoundFileInChunks(
      path,
      [&](std::string_view bytes) {
        if (!block) return gather.feed(bytes);
        head.append(bytes.substr(0, std::min(bytes.size(), kPcBoardBlock - head.size())));
        return head.size() < kPcBoardBlock;
      },
      &reason);
  if (!read) {
    if (error) *error = "ERROR: cannot read the drop file " + session.dropFilePath + " (" + reason + ").";
    return false;
  }
  if (block) return readBlock(session, head, error);
  Lines lines = gather.finish();
  gather.notes(ShownDropFileName(session), notes);
  return readLines(session, lines, error);
}

}  // namespace vorda
