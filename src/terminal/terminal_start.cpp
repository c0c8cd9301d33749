// Start-up of the kit for one caller, what the kit does about what the
// caller's clock finds, the hang-up, and the single way out of the door.

#include <algorithm>
#include <string>

#include "terminal/terminal.h"
#include "terminal/text_helpers.h"

namespace vorda {

namespace {

// The decimal value at the start of a text (leading blanks skipped), kept
// within 16 bits as the door's numbers are; no number counts as 0.
int leadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 32768) value = 32768;
  }
  if (negative) value = -value;
  return int(std::clamp(value, -32768L, 32767L));
}

}  // namespace

void Terminal::StartTerminal(const KitSettings& settings) {
  video_.clear();

  settings_ = settings;
  int lastTextRow = settings_.number(6);
  if (lastTextRow > 24) {
    lastTextRow = 25;
    settings_.number(17) = 0;
  }

  screen_.reset(lastTextRow, settings_.number(19) == 1);

  port_ = leadingNumber(settings_.text(33));
  emulationMode_ = leadingNumber(settings_.text(34));
  // Minutes left, like every whole number the door takes from a text,
  // are rounded with halves to the even neighbour: "3.5" gives 4, "0.6" 1.
  const int minutes = WholeNumber16(settings_.text(35));

  localOnly_ = port_ == 0;
  lineKind_ = LineKind::None;
  if (!localOnly_) {
    // A FOSSIL-style driver is asked for first; without one the line is
    // driven directly.
    const bool driverAnswers = platform_.line.fossil();
    video_.clear();
    lineKind_ = driverAnswers ? LineKind::Driver : LineKind::Direct;
    if (driverAnswers) settings_.text(32) += " (Fossil)";
  }
  lineInUse_ = lineKind_ != LineKind::None;
  if (lineInUse_) platform_.line.setCarrierLossMode();

  statusBar_.Start(lastTextRow, localOnly_);
  clock_.Start(minutes);

  ClockCheck(ClockForm::Redraw);
  ConsolePoll();
  ClearScreen();
}

void Terminal::ClockCheck(ClockForm form) { ClockCheckAt(form, clock_.Bios()); }

void Terminal::ClockCheckAt(ClockForm form, uint32_t bios) {
  switch (clock_.Check(form, bios)) {
    case CallerClock::Finding::Nothing:
      break;
    case CallerClock::Finding::TimeWarning:
      RingBell();
      SendTextNoClock("\r\n" + settings_.text(29) + "\r\n");
      break;
    case CallerClock::Finding::TimeUp:
      TimeExpired();
  }
}

int Terminal::MinutesLeft() {
  ClockCheck(ClockForm::Refresh);
  return clock_.MinutesLeft(clock_.Bios());
}

void Terminal::TimeExpired() {
  clock_.MarkExpired();
  leaving_ = true;
  statusBar_.Write(statusBar_.LastTextRow() + 1, 70, settings_.text(18));
  RingBell();
  SendTextNoClock(settings_.text(19));
  HangUp();
  LeaveDoor();
}

void Terminal::HangUp() {
  StatusMessage(settings_.text(14));
  if (!lineInUse_) return;
  // What the caller was sent leaves before the line drops.
  Flush();
  platform_.line.setDtr(false);
  // DTR stays low its full time (a modem needs it to hang up), although
  // the carrier drops meanwhile.
  TickWait(settings_.number(1), false);
  platform_.line.setDtr(true);
}

void Terminal::CarrierLossExit() {
  leaving_ = true;
  StatusMessage(settings_.text(15));
  // The sysop sees the message its time; a termination signal cuts it short.
  TickWait(settings_.number(4), false);
  LeaveDoor();
}

void Terminal::LeaveDoor() {
  leaving_ = true;
  Flush();
  if (emulationMode_ != 0) {
    SendRemote("\x1b[0m");
    ShowLocal("\x1b[0m");
  }
  if (localOnly_) {
    screen_.setCursor(1, 1);
    video_.clear();
  } else {
    StatusMessage(settings_.text(17));
  }
  Flush();
  if (armed_) {
    armed_ = false;  // delivered once
    throw DoorEndingEvent{};
  }
  if (lineKind_ != LineKind::None) platform_.line.close();
  throw ProgramExit{0};
}

void Terminal::ArmDoorEnding() { armed_ = true; }
void Terminal::DisarmDoorEnding() { armed_ = false; }
bool Terminal::DoorEndingArmed() const { return armed_; }

}  // namespace vorda
