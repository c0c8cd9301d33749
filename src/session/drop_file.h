#pragma once
// Drop files: which kind a path names, and the few values the door takes
// from each kind.  Every other line of a drop file is read past.
//
// Each kind the door reads is one row of one table (DropFileKinds()): how
// its name is recognised, how much of the file it reads, its reader, and
// where --check finds each value.  Recognition, --check, --help and the
// fuzz target all go through the table; drop_file.cpp fails to build when
// a kind has no row, a row is out of place or a reader has no row.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/door_session.h"

namespace vorda {

// How a kind's name is recognised in the upper-cased path, directory
// included: the path contains `part` (ends with it, when `atEnd`), and
// contains `alsoPart` too when there is one.
struct DropFileNameTest {
  const char* part;
  const char* alsoPart = nullptr;
  bool atEnd = false;
  bool matches(std::string_view upperPath) const;
};

// How much of the file a kind reads: whole lines (the last one skipped
// counts), or a block of bytes at fixed positions.
enum class DropFileLayout { Lines, Block };

// The lines (or the block) of a drop file that its kind reads, for the
// kind's reader.  Always as long as the kind's extent.
class DropFileText;

// Where a drop file of a kind holds each value the door takes, as --check
// names it ("line 10", "bytes 85 to 109"); null for a value the kind does
// not give, which the door then supplies.
struct DropFileSources {
  const char* name;
  const char* speed;
  const char* port;
  const char* graphics;
  const char* minutes;
};

struct DropFileKindRow {
  DropFileKind kind;
  const char* name;   // as the sysop knows it: "DOOR.SYS"
  const char* files;  // the names a BBS gives it, for --help: "DORINFO*.DEF"
  DropFileNameTest test;
  DropFileLayout layout;
  int extent;  // the lines read, or the bytes of the block
  void (*read)(DoorSession& session, const DropFileText& text);
  DropFileSources sources;
  const char* player;  // where the name the caller plays under comes from
  // The same two when the reader took an alias for the name
  // (session.door32Alias); null for a kind without one.
  const char* aliasName = nullptr;
  const char* aliasPlayer = nullptr;
  // Lines of its own for --check ("comm type (DOOR32.SYS line 1): 2"), or null.
  std::string (*details)(const DoorSession& session) = nullptr;
};

// Every kind read from a file, in the order of their codes, which is the
// order the name tests run in.
std::span<const DropFileKindRow> DropFileKinds();

// The row of a kind read from a file; null for Local and Unrecognised.
const DropFileKindRow* DropFileKindRowOf(DropFileKind kind);

// The kind of an upper-cased drop-file path.  The tests look at the whole
// path, directory included, in the order of the kinds' codes, and the last
// test that matches wins: C:\PCBOARD\DOOR.SYS is PCBOARD.SYS, a path ending
// in CALLINFO.BBS is CALLINFO.BBS (it ends in INFO.BBS too, an earlier
// test).  Unrecognised when none matches.
DropFileKind detectDropFileKind(std::string_view upperPath);

// The kind's name as the sysop knows it ("DOOR.SYS").
const char* DropFileKindName(DropFileKind kind);

// The names of every kind as a BBS writes them, for a sysop whose file the
// door does not know: "DORINFO*.DEF, DOOR.SYS, ... or DOOR32.SYS".
std::string KnownDropFileNames();

// A drop file is never trusted for its size: a line is taken up to this
// many bytes (the rest is read past, and the sysop told), and no more of a
// file than this is looked at.
inline constexpr size_t kMaxDropFileLine = 1024;
inline constexpr size_t kMaxDropFileBytes = size_t(64) << 20;

// Fills the session's fields from a drop file's content, by the session's
// dropFileKind.  Lines may end in CR LF, LF or CR; a Ctrl-Z ends a text
// file as DOS wrote it.  False, with a message for the sysop in *error, when
// the content ends before the last line (PCBOARD.SYS: byte 127) its kind
// reads; the session is then left as it was.  A line cut to its bound adds
// a note for the sysop to *notes.
bool ParseDropFile(DoorSession& session, std::string_view content, std::string* error = nullptr,
                   std::vector<std::string>* notes = nullptr);

// Reads the drop file that session.dropFileName names (findNamedFile: the
// name as the BBS gave it, else its one match in another case; the one file
// it matches when it holds wildcards) and parses it, reading no further
// than the lines its kind takes.  False, with a message naming the file in
// *error, when it cannot be read or is too short.
bool readDropFile(DoorSession& session, std::string* error = nullptr, std::vector<std::string>* notes = nullptr);
// The same for the drop file already found at `path` (findNamedFile's answer
// for session.dropFileName), which is read without being looked up again.
bool ReadDropFileAt(DoorSession& session, const std::string& path, std::string* error = nullptr,
                    std::vector<std::string>* notes = nullptr);

}  // namespace vorda
