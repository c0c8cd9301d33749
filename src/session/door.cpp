#include "session/door.h"

#include <optional>
#include <ostream>

#include "game/game.h"
#include "records/records.h"
#include "session/admission.h"
#include "session/config.h"
#include "session/farewell.h"
#include "terminal/terminal.h"

namespace vorda {

namespace {

// The kit's door-ending event: from here until a way out disarms it, every
// end that the kit decides itself (time limit, inactivity, lost carrier,
// the sysop's exit keys) comes back to the call as a DoorEndingEvent.
void armCarrierLost(Terminal& term) { term.ArmDoorEnding(); }

// The line is gone (or the kit ended the call): the game ends without
// scoring, nothing of the call is stored, the door leaves quietly.  The
// bulletins are rewritten from the week's table only once that table has
// been loaded; before that the table in memory holds nothing true.
[[noreturn]] void CarrierLostHandler(Terminal& term, Game& game, Records& records, bool weekLoaded) {
  term.ClearScreen();
  term.ShowLocal("Loss of Carrier has been detected.\r\n");
  game.state().CarrierLost = 20;
  game.EndGame();
  if (weekLoaded) records.CloseWithoutUpdate();
  ExitAfterCarrierLoss(term);
}

// The week's files could not be made current or read: the sysop has been
// told on the local screen; the caller gets a short notice and the farewell.
[[noreturn]] void gameNotAvailable(Terminal& term, const DoorConfig& config) {
  term.ClearScreen();
  term.SendLine("The game is not available right now. Please try again later.");
  term.Pause(3);
  QuitToBBS(term, config);
}

}  // namespace

int RunCall(Platform& platform, const StartupResult& start, std::ostream& sysop) {
  std::string error;
  const std::optional<DoorConfig> config = readConfig(start.configPath, &error);
  if (!config) {
    sysop << error << '\n';
    return 0;
  }

  Terminal term(platform);
  int16_t driverSelector = 0;
  int16_t irq = config->irqNumber;
  term.StartTerminal(start.kit, driverSelector, irq, 2);
  armCarrierLost(term);

  const CallDates& dates = start.dates;
  const std::string& userName = start.session.userName;
  Records records(term, RecordsSettings{userName, config->asciiBulletinPath, config->colorBulletinPath,
                                        config->WildcardCount, config->GamesPerDay, dates, ""});
  Game game(term,
            GameSettings{userName, config->dictionaryDir, config->localSound, config->GamesPerDay,
                         DateText(dates.WeekStart)},
            [&records, weekday = dates.Weekday](int gameNumber) { return records.GameDeal(weekday, gameNumber); });

  bool weekLoaded = false;
  try {
    checkTerminal(term, *config);
    if (!records.EnsureCurrentWeek() || !records.LoadWeekLetters()) gameNotAvailable(term, *config);
    weekLoaded = true;
    CallParts call{term, game, records, *config, dates, userName};
    RunAdmission(call);
  } catch (const DoorEndingEvent&) {
  }
  CarrierLostHandler(term, game, records, weekLoaded);
}

}  // namespace vorda
