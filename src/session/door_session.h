#pragma once
// The caller's session as the drop file (or local mode) describes it.  All
// values are texts because they travel to the terminal kit as texts in
// KitSettings.  Filled once at start-up, read-only afterwards.

#include <string>

namespace vorda {

// The kinds of drop file, by their codes.
enum class DropFileKind : int {
  Unrecognised = -1,
  Local = 0,
  Dorinfo = 1,     // DORINFO*.DEF
  DoorSys = 2,     // DOOR.SYS
  InfoBbs = 3,     // INFO.BBS
  CallInfo = 4,    // CALLINFO.BBS
  SfDat = 5,       // SFxxx.DAT
  ChainTxt = 6,    // CHAIN.TXT
  PcBoard = 7,     // PCBOARD.SYS
  DobbsBat = 8,    // DOBBS.BAT
  Door32Sys = 9,   // DOOR32.SYS
};

// The caller's line as a drop file can name it, beyond the port number:
// DOOR.SYS line 1 "COM0:STDIO", "COM0:SOCKET<n>", "COM0:HANDLE<n>", and
// DOOR32.SYS's comm type with its handle (telnet: socket, serial: handle).
enum class DropTransportKind { None, Stdio, Socket, Handle };

struct DropTransport {
  DropTransportKind kind = DropTransportKind::None;
  int handle = -1;  // the descriptor for Socket and Handle
  bool operator==(const DropTransport&) const = default;
};

struct DoorSession {
  // The defaults are the local-mode values.
  std::string userName = "Unknown";
  std::string connectSpeed = "0 BAUD,N,8,1";
  std::string commPort = "0";  // "0": no serial port
  std::string graphics = "1";  // "1" ANSI, "0" or "" plain text, "2" and up AVATAR
  std::string minutesLeft = "20";
  std::string dropFilePath;    // as on the command line, upper-cased (for the kind and the messages)
  std::string dropFileName;    // as on the command line, the name the file is looked up by
  DropFileKind dropFileKind = DropFileKind::Local;

  DropTransport transport;     // what the drop file names, if anything
  int door32CommType = -1;     // DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet
  int door32Handle = -1;       // DOOR32.SYS line 2
  bool door32Alias = false;    // DOOR32.SYS line 7 held an alias, and userName is it
  // How the reader read a value otherwise than its kind says, for what the
  // BBS that wrote the file puts there (WWIV's DOOR32.SYS line 9 is in
  // seconds); shown by --check.  Empty when the file was read as its kind.
  std::string dropFileMend;

  // A caller is on a line: the port is not "0", or the drop file names a
  // transport (which holds whatever the port digit says).
  bool remote() const { return commPort != "0" || transport.kind != DropTransportKind::None; }
};

// The drop file as the messages name it: upper-cased, as the door has it
// for the screen, with the name as given (the file's real name) beside it
// when that differs, so that the sysop can find the file.
inline std::string ShownDropFileName(const DoorSession& session) {
  if (session.dropFileName.empty() || session.dropFilePath == session.dropFileName) return session.dropFilePath;
  return session.dropFilePath + " (" + session.dropFileName + ")";
}

}  // namespace vorda
