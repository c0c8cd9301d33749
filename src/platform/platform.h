#pragma once
// Everything the door reaches of the machine, in one place, so that tests
// can run whole calls on a fake one.

#include "platform/calendar.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/waiter.h"

namespace vorda {

struct Platform {
  Clock& clock;
  Calendar& calendar;
  Console& console;
  Line& line;
  Waiter& waiter;
};

}  // namespace vorda
