#include "session/kit_texts.h"

#include "platform/cp437.h"

namespace vorda {

namespace {

const std::string CRLF = "\r\n";
const std::string FF = "\f";

void writeAt(std::string& text, size_t column, std::string_view label) {
  if (label.empty() || column < 1) return;
  size_t at = column - 1;
  if (text.size() < at + label.size()) text.resize(at + label.size(), ' ');
  text.replace(at, label.size(), label);
}

}  // namespace

std::string StatusBanner() {
  std::string banner(80, ' ');
  writeAt(banner, 2, "VORDA Door Series");
  writeAt(banner, 34, "VORDA v 1.02");
  return banner;
}

KitSettings BuildKitSettings(const DoorSession& s) {
  KitSettings k;
  k.text(1) = FF + CRLF + CRLF + "Sysop Chat Mode Entered...";
  k.text(2) = cp437("■ ESC to End Chat Mode") + CRLF;
  k.text(3) = CRLF + "Hello " + s.userName + ", this is the Sysop." + CRLF;
  k.text(4) = "";
  k.text(5) = "";
  k.text(6) = CRLF + CRLF + "Sysop Chat Mode Ended." + CRLF;
  k.text(7) = CRLF + CRLF + "**** Warning - User inactivity timeout in 30 seconds.";
  k.text(8) = CRLF + "**** User inactivity timeout, Hanging Up...";
  // Texts 9 to 13, 16, 20 to 23 and 31 are carried but read by nothing.
  k.text(14) = " Hanging Up...";
  k.text(15) = "No Carrier, Communication Lost.";
  k.text(17) = "  Returning to BBS...";
  k.text(18) = "Exceeded  ";
  k.text(19) = CRLF + CRLF + "**** Time Limit Exceeded. Call Back Tomorrow ****" + CRLF + CRLF;
  k.text(24) = StatusBanner();
  k.text(25) = " Paused   ";
  k.text(26) = CRLF + "The Sysop has shelled to DOS...";
  k.text(27) = "Sysop DOS Shell Function:" + CRLF + CRLF + "Type EXIT to return to door";
  k.text(28) = CRLF + "The Sysop has Returned from DOS, Thanks for Waiting!";
  k.text(29) = CRLF + "**** Warning: Less than 2 minutes remaining this call." + CRLF;
  k.text(30) = s.userName;
  k.text(32) = s.connectSpeed;
  k.text(33) = s.commPort;
  k.text(34) = s.graphics;
  k.text(35) = s.minutesLeft;
  k.text(36) = "Local Mode";
  k.text(37) = " min. ";

  static constexpr int16_t kNumbers[KitSettings::kNumbers] = {
      55,  // 1: ticks DTR stays low for a hang-up
      15,  // 2: not used
      600, // 3: inactivity limit, in counted seconds of 18 ticks
      18,  // 4: ticks to wait after a lost carrier
      72,  // 5: not used
      23,  // 6: last row of the text window
      1,   // 7: watch the carrier while waiting for keys
      80,  // 8: status bar colour, background 5 foreground 0
      1,   // 9: minutes left shown, time keys work
      0,   // 10: not used
      5,   // 11: row where the sysop's shell starts
      1,   // 12: the sysop's exit keys are honoured
      0,   // 13: no low-time warning
      1,   // 14: the sysop's time keys are honoured
      0,   // 15: not used
      0,   // 16: chat not running
      1,   // 17: show the status bar
      42,  // 18: column of the status text
      1,   // 19: the local screen honours AVATAR codes
      1,   // 20: give up the time slice while waiting
  };
  for (int i = 1; i <= KitSettings::kNumbers; ++i) k.number(i) = kNumbers[i - 1];
  return k;
}

std::string EmulationLabel(std::string_view graphics) {
  if (graphics == "0") return "(ASCII)";
  if (graphics == "1") return " (ANSI)";
  if (!(graphics < std::string_view("2"))) return "  (AVT)";
  return "";
}

void WriteBannerLabels(KitSettings& kit, std::string_view graphics) {
  writeAt(kit.text(24), 66, EmulationLabel(graphics));
  writeAt(kit.text(24), 74, " (DOS)");
}

}  // namespace vorda
