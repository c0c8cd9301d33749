#pragma once
// Drop files: which kind a path names, and the few values the door takes
// from each kind.  Every other line of a drop file is read past.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "session/door_session.h"

namespace vorda {

// The kind of an upper-cased drop-file path.  The tests look at the whole
// path, directory included, in the order of the kinds' codes, and the last
// test that matches wins: C:\PCBOARD\DOOR.SYS is PCBOARD.SYS, a path ending
// in CALLINFO.BBS is CALLINFO.BBS.  Unrecognised when none matches.
DropFileKind detectDropFileKind(std::string_view upperPath);

// The kind's name as the sysop knows it ("DOOR.SYS").
const char* DropFileKindName(DropFileKind kind);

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
bool parseDropFile(DoorSession& session, std::string_view content, std::string* error = nullptr,
                   std::vector<std::string>* notes = nullptr);

// Reads the drop file that session.dropFileName names (findNamedFile: the
// name as the BBS gave it, else its one match in another case; the one file
// it matches when it holds wildcards) and parses it, reading no further
// than the lines its kind takes.  False, with a message naming the file in
// *error, when it cannot be read or is too short.
bool readDropFile(DoorSession& session, std::string* error = nullptr, std::vector<std::string>* notes = nullptr);
// The same for the drop file already found at `path` (findNamedFile's answer
// for session.dropFileName), which is read without being looked up again.
bool readDropFileAt(DoorSession& session, const std::string& path, std::string* error = nullptr,
                    std::vector<std::string>* notes = nullptr);

}  // namespace vorda
