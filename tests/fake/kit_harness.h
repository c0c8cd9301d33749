#pragma once
// A terminal kit started on the fake platform with the door's usual
// settings, for tests of everything that talks through the kit.
//
//   KitHarness h;                                 // local session, ANSI, 20 minutes
//   KitHarness h({.remote = true, .graphics = "0"});
//   h.fake.console.type("S");  h.kit.WaitValidKey("SNDQ");
//   h.Row(12), h.Sent(), h.fake.clock.advance(...)

#include <cstdint>
#include <string>

#include "fake/fake_platform.h"
#include "platform/cp437.h"
#include "terminal/kit_settings.h"
#include "terminal/terminal.h"

namespace vorda::fake {

struct KitOptions {
  bool remote = false;         // a caller on the fake line (port "1"), else local (port "0")
  std::string graphics = "1";  // "0" plain text, "1" ANSI, "2" AVATAR
  int minutes = 20;
  std::string userName = "Test Caller";
  std::string connectSpeed = "38400";
};

// The 37 texts and 20 numbers the session hands to the kit for a call.
inline KitSettings TypicalKitSettings(const KitOptions& o = {}) {
  const std::string crlf = "\r\n";
  KitSettings k;
  k.text(1) = "\f" + crlf + crlf + "Sysop Chat Mode Entered...";
  k.text(2) = cp437("■") + " ESC to End Chat Mode" + crlf;
  k.text(3) = crlf + "Hello " + o.userName + ", this is the Sysop." + crlf;
  k.text(6) = crlf + crlf + "Sysop Chat Mode Ended." + crlf;
  k.text(7) = crlf + crlf + "**** Warning - User inactivity timeout in 30 seconds.";
  k.text(8) = crlf + "**** User inactivity timeout, Hanging Up...";
  k.text(14) = " Hanging Up...";
  k.text(15) = "No Carrier, Communication Lost.";
  k.text(17) = "  Returning to BBS...";
  k.text(18) = "Exceeded  ";
  k.text(19) = crlf + crlf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + crlf + crlf;
  std::string banner = " Test Door Series                 VORDA  v 1.02";
  banner.resize(80, ' ');
  k.text(24) = banner;
  k.text(25) = " Paused   ";
  k.text(26) = crlf + "The Sysop has shelled to DOS...";
  k.text(27) = "Sysop DOS Shell Function:" + crlf + crlf + "Type EXIT to return to door";
  k.text(28) = crlf + "The Sysop has Returned from DOS, Thanks for Waiting!";
  k.text(29) = crlf + "**** Warning: Less than 2 minutes remaining this call." + crlf;
  k.text(30) = o.userName;
  k.text(32) = o.connectSpeed;
  k.text(33) = o.remote ? "1" : "0";
  k.text(34) = o.graphics;
  k.text(35) = std::to_string(o.minutes);
  k.text(36) = "Local Mode";
  k.text(37) = " min. ";

  const int16_t numbers[KitSettings::kNumbers] = {55, 15, 600, 18, 72, 23, 1, 80, 1, 0,
                                                  5,  1,  0,   1,  0,  0,  1, 42, 1, 1};
  for (int i = 1; i <= KitSettings::kNumbers; ++i) k.number(i) = numbers[i - 1];
  return k;
}

class KitHarness {
 public:
  explicit KitHarness(KitOptions o = {}, bool start = true)
      : options(std::move(o)), fake(options.remote), kit(fake.platform) {
    if (start) Start();
  }

  void Start() { Start(TypicalKitSettings(options)); }
  void Start(const KitSettings& settings) { kit.StartTerminal(settings); }

  // A row of the sysop's screen without its trailing blanks.
  std::string Row(int row) const {
    std::string text = kit.Video().rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // Every byte the caller has been sent, written to the line or not yet.
  std::string Sent() const { return fake.fakeLine.written + fake.fakeLine.pending; }

  KitOptions options;
  FakePlatform fake;
  Terminal kit;
};

}  // namespace vorda::fake
