/*
 * Shows the closing screens and hands control to the kit's LeaveDoor, which ends the call by
 * throwing. Each way out disarms the door-ending event first, and code after a call to either is
 * not reached.
 */
#include "session/farewell.h"

#include <string>

#include "terminal/text_helpers.h"

namespace vorda {

namespace {

// A plain array: a std::string here would be made at every start.
constexpr char kThanks[] = "Halvorsen thanks you for playing this game!";

bool seasonalGreetingDay(const LocalDateTime& now) { return now.month == 12 && now.day >= 23 && now.day <= 25; }

}  // namespace

void QuitToBBS(Terminal& term, const DoorConfig& config) {
  term.ClearScreen();
  if (seasonalGreetingDay(term.platform().calendar.now())) {
    term.PrintCoded("Halvorsen and " + config.sysopName + " ,Wish You and Your Family A Merry Christmas", 4, 1,
                    PcColor::Red, PcColor::Black);
    // Holds the greeting on the screen before the farewell lines join it.
    term.Pause(4);
  }
  // kThanks already opens with this name, so a sysop name that contains it is left out; otherwise
  // the line would name it twice.
  const bool namesHalvorsen = config.sysopName.find("Halvorsen") != std::string::npos;
  term.PrintCoded(namesHalvorsen ? std::string(" ") + kThanks : config.sysopName + " and " + kThanks, 6, 1,
                  PcColor::LightCyan, PcColor::Black);
  term.PrintCoded("Returning you to " + config.bbsName, 8, 1, PcColor::LightGreen, PcColor::Black);
  term.Pause(1);
  term.ClearScreen();
  term.DisarmDoorEnding();
  term.LeaveDoor();
}

// Prints nothing, since the caller may no longer be there to read it.
void ExitAfterCarrierLoss(Terminal& term) {
  term.DisarmDoorEnding();
  term.LeaveDoor();
}

void checkTerminal(Terminal& term, const DoorConfig& config, const GraphicsCode& graphics) {
  if (graphics.ansiReported) return;

  term.SendLine("This game uses extensive Ansi graphics .");
  term.Pause(1);
  term.SendLine("Ansi not detected ! ");
  term.SendLine("You may end up with garbage characters .");
  term.SendLine("on your screen if you continue .....");
  term.SendLine("Do you want to continue ..(C)..");
  term.SendLine("or do you want to leave ..(L)..");
  for (;;) {
    // Upper-cased so that "l" and "c" count too; any other key just waits again.
    std::string key = upperAscii(term.WaitKey());
    if (key == "L") QuitToBBS(term, config);
    if (key == "C") return;
  }
}

}  // namespace vorda
