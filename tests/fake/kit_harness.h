#pragma once
// A terminal kit started on the fake platform with the door's usual
// settings, for tests of everything that talks through the kit.
//
//   KitHarness h;                                 // local session, ANSI, 20 minutes
//   KitHarness h({.remote = true, .emulation = Emulation::Plain});
//   h.fake.console.type("S");  h.kit.WaitValidKey("SNDQ");
//   h.Row(12), h.Sent(), h.fake.clock.advance(...)

#include <cstdint>
#include <string>

#include "fake/fake_platform.h"
#include "terminal/kit_settings.h"
#include "terminal/terminal.h"

namespace vorda::fake {

struct KitOptions {
  bool remote = false;  // a caller on the fake line (port 1), else local (port 0)
  Emulation emulation = Emulation::Ansi;
  int minutes = 20;
  std::string userName = "Test Caller";
  std::string connectSpeed = "38400";
};

// The door's own kit settings (the terminal layer's defaults) for a caller
// of these options.  The banner carries no labels.
inline KitSettings TypicalKitSettings(const KitOptions& o = {}) {
  KitSettings k;
  k.SetCaller(o.userName);
  k.remoteStatus = o.connectSpeed;
  k.port = o.remote ? 1 : 0;
  k.emulation = o.emulation;
  k.minutesLeft = int16_t(o.minutes);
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
