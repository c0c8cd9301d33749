#pragma once
// Every wait of the terminal kit in which a caller gone (the carrier lost,
// a termination signal) ends the call at once, for the tests that hold
// each way of going to all of them.

#include "terminal/terminal.h"

namespace vorda::fake {

struct KitWait {
  const char* what;
  void (*wait)(Terminal&);
};

inline constexpr KitWait kEveryWait[] = {
    {"WaitKey", [](Terminal& t) { t.WaitKey(); }},
    {"WaitValidKey", [](Terminal& t) { t.WaitValidKey("SNDQ"); }},
    {"Pause", [](Terminal& t) { t.Pause(30); }},
    {"WaitTicks", [](Terminal& t) { t.WaitTicks(600); }},
    {"SysopChat", [](Terminal& t) { t.SysopChat(); }},
};

}  // namespace vorda::fake
