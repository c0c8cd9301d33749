#pragma once
// What the session hands to the terminal kit when it starts: every message,
// limit and switch of the kit, and the caller's name, line, emulation and
// minutes already read from the drop file's texts.  The kit keeps its own
// copy, which changes only at start (" (Fossil)" after the remote status
// when a driver answers); what changes while a call runs (a chat, the
// caller's clock paused) is the kit's own state.
//
// A default KitSettings holds the door's own messages and values; the
// session sets the caller's fields (SetCaller, the remote status, port,
// emulation, minutes) and the banner's labels.  Messages are CP437 texts
// sent unchanged: CR LF ends a line, "\f" is the form feed.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "version.h"

namespace vorda {

// The caller's terminal emulation, from the leading number of the drop
// file's graphics code: 0 plain text, 1 ANSI, 2 and above AVATAR.  A
// negative code is none of these; the kit then does what it does for a
// code it has no branch for: colours as for ANSI, cursor moves and clears
// as for plain text, and the colour reset on the way out.
enum class Emulation : int8_t { Plain, Ansi, Avatar, Negative };

struct KitSettings {
  // The texts held as std::string_view are the kit's own, fixed for every
  // call: views of literals, so a start makes none of them on the heap.
  // Give them only texts that outlive the settings.

  // ---- Sysop chat --------------------------------------------------------
  std::string_view chatStarted = "\f\r\n\r\nSysop Chat Mode Entered...";
  std::string chatHint = cp437("■ ESC to End Chat Mode\r\n");  // on the local screen only
  std::string chatGreeting;                                     // see SetCaller
  std::string beforeSysopKeys;   // sent before a run of the sysop's keystrokes
  std::string beforeCallerKeys;  // sent before a run of the caller's keystrokes
  std::string_view chatEnded = "\r\n\r\nSysop Chat Mode Ended.\r\n";

  // ---- Inactivity, the line, the time limit --------------------------------
  std::string_view inactivityWarning = "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.";
  std::string_view inactivityHangUp = "\r\n**** User inactivity timeout, Hanging Up...";
  std::string hangingUp = " Hanging Up...";                   // status row
  std::string_view noCarrier = "No Carrier, Communication Lost.";  // status row
  std::string_view returningToBbs = "  Returning to BBS...";       // status row
  std::string timeExceeded = "Exceeded  ";                    // the time field
  std::string_view timeLimitNotice = "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
  std::string_view lowTimeWarning = "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n";

  // ---- The sysop's DOS shell -----------------------------------------------
  std::string_view shellStarted = "\r\nThe Sysop has shelled to DOS...";
  std::string_view shellHeader = "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door";  // local only
  std::string_view shellEnded = "\r\nThe Sysop has Returned from DOS, Thanks for Waiting!";

  // ---- The status bar ------------------------------------------------------
  // The first status row: 80 characters, the door series at the left, the
  // game and its version in the middle, blanks from column 59 on (where the
  // session writes its labels).
  std::string statusBanner = DoorBanner();
  std::string callerName;                     // bottom row, column 2
  std::string remoteStatus;                   // bottom row for a caller on a line
  std::string localStatus = "Local Mode";     // bottom row for a local session
  std::string minutesUnit = " min. ";         // after the minutes left
  std::string timePaused = " Paused   ";      // the time field while a chat runs
  uint8_t statusAttribute = 5 * 16 + 0;       // black on magenta
  int16_t statusTextColumn = 42;              // of remoteStatus or localStatus
  bool statusBar = true;                      // show the status bar at all

  // ---- The caller ----------------------------------------------------------
  int16_t port = 0;  // 0: a local session, no line
  Emulation emulation = Emulation::Ansi;
  int16_t minutesLeft = 20;  // the time allowance of this call

  // ---- Limits and switches -------------------------------------------------
  int16_t hangUpTicks = 55;          // DTR low for a hang-up
  int16_t inactivityLimit = 600;     // counted seconds of 18 clock ticks
  int16_t carrierLossTicks = 18;     // the wait after a lost carrier before leaving
  int16_t lastTextRow = 23;          // of the scrolling text window; above 24: no status bar
  int16_t lowTimeWarningSeconds = 0; // lowTimeWarning below this many seconds; 0: never
  int16_t shellRow = 5;              // local row at which the sysop's shell starts
  bool watchCarrier = true;          // while waiting for keys
  bool exitKeys = true;              // the sysop's Alt-X and Alt-R
  bool timeKeys = true;              // the sysop's Alt-minus and Alt-equals
  bool localAvatar = true;           // the local screen honours AVATAR codes

  // Sets the caller's name on the status bar and in the chat greeting.
  void SetCaller(std::string_view name) {
    callerName = name;
    chatGreeting = "\r\nHello " + callerName + ", this is the Sysop.\r\n";
  }

  static std::string DoorBanner() {
    std::string banner(80, ' ');
    banner.replace(1, 17, "VORDA Door Series");
    banner.replace(33, 12, "VORDA v " VORDA_SCREEN_VERSION);
    return banner;
  }
};

}  // namespace vorda
