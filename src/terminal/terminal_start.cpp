// Start-up of the kit for one caller, what the kit does about what the
// caller's clock finds, the hang-up, and the single way out of the door.

#include <string>
#include <utility>

#include "terminal/terminal.h"

namespace vorda {

void Terminal::StartTerminal(KitSettings settings) {
  settings_ = std::move(settings);
  StartTerminal();
}

void Terminal::StartTerminal() {
  SettleVideo();
  video_.clear();

  ++starts_;
  const int lastTextRow = settings_.lastTextRow > 24 ? 25 : settings_.lastTextRow;
  screen_.reset(lastTextRow, settings_.localAvatar);

  localOnly_ = settings_.port == 0;
  lineKind_ = LineKind::None;
  if (!localOnly_) {
    // A FOSSIL-style driver is asked for first; without one the line is
    // driven directly.
    const bool driverAnswers = platform_.line.fossil();
    video_.clear();
    lineKind_ = driverAnswers ? LineKind::Driver : LineKind::Direct;
    if (driverAnswers) settings_.remoteStatus += " (Fossil)";
  }
  lineInUse_ = lineKind_ != LineKind::None;
  if (lineInUse_) platform_.line.setCarrierLossMode();

  statusBar_.Start(lastTextRow, localOnly_);
  clock_.Start();

  ClockCheck(ClockForm::Redraw);
  ConsolePoll();
  ClearScreen();
}

void Terminal::ActOn(CallerClock::Finding finding) {
  switch (finding) {
    case CallerClock::Finding::Nothing:
      break;
    case CallerClock::Finding::TimeWarning:
      RingBell();
      SendTextNoClock(std::string("\r\n").append(settings_.lowTimeWarning).append("\r\n"));
      break;
    case CallerClock::Finding::TimeUp:
      TimeExpired();
  }
}

int Terminal::MinutesLeft() {
  ClockCheck(ClockForm::Refresh);
  return clock_.MinutesLeft(clock_.Bios());
}

void Terminal::StatusNote(std::string_view text, int seconds) {
  // 18.2 ticks a second, as the time limits count them.
  clock_.ShowNote(text, int64_t(seconds) * 182 / 10);
}

void Terminal::TimeExpired() {
  clock_.MarkExpired();
  leaving_ = true;
  statusBar_.Write(statusBar_.LastTextRow() + 1, 70, settings_.timeExceeded);
  RingBell();
  SendTextNoClock(settings_.timeLimitNotice);
  HangUp();
  LeaveDoor();
}

void Terminal::HangUp() {
  StatusMessage(settings_.hangingUp);
  if (!lineInUse_) return;
  // What the caller was sent leaves before the line drops.
  Flush();
  platform_.line.setDtr(false);
  // DTR stays low its full time (a modem needs it to hang up), although
  // the carrier drops meanwhile.
  TickWait(settings_.hangUpTicks, false);
  platform_.line.setDtr(true);
}

void Terminal::CarrierLossExit() {
  leaving_ = true;
  StatusMessage(settings_.noCarrier);
  // The sysop sees the message its time; a termination signal cuts it short.
  TickWait(settings_.carrierLossTicks, false);
  LeaveDoor();
}

void Terminal::LeaveDoor() {
  leaving_ = true;
  Flush();
  if (settings_.emulation != Emulation::Plain) {
    SendRemote("\x1b[0m");
    ShowLocal("\x1b[0m");
  }
  if (localOnly_) {
    screen_.setCursor(1, 1);
    SettleVideo();
    video_.clear();
  } else {
    StatusMessage(settings_.returningToBbs);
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
