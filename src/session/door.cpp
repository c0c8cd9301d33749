#include "session/door.h"

#include <unistd.h>

#include "game/game.h"
#include "records/records.h"
#include "session/admission.h"
#include "session/farewell.h"
#include "session/league.h"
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
  game.state().CarrierLost = CarrierLoss::Detected;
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

// The call's game, with the settings of the week as it stands.
GameSettings CallGameSettings(const DoorConfig& config, const std::string& userName, const CallDates& dates) {
  return GameSettings{userName, config.dictionaryDir, config.localSound, config.GamesPerDay,
                      DateText(dates.WeekStart)};
}

Game::DealSource CallDeals(Records& records) {
  return [&records](int gameNumber) { return records.GameDeal(records.dates().Weekday, gameNumber); };
}

// The game is made in a frame of its own, below the kit's and the records',
// once the week's files are read: so its state (some 5 KB) is not under the
// start-up's deepest calls (the week's files, a library function's first
// call through the loader) as well as under the call's.  Every page of the
// stack a call reaches is private memory for the rest of it.

// The line went before the week's files were read: the game that ends is
// one that never began, of the week the call started in.
[[noreturn, gnu::noinline]] void endBeforeTheWeek(Terminal& term, Records& records, const DoorConfig& config,
                                                  const StartupResult& start) {
  Game game(term, CallGameSettings(config, start.session.userName, start.dates), CallDeals(records));
  CarrierLostHandler(term, game, records, false);
}

// A call that reached the week's files after Saturday midnight plays in the
// new week.
[[noreturn, gnu::noinline]] void admitCaller(Terminal& term, Records& records, const DoorConfig& config,
                                             const std::string& userName) {
  Game game(term, CallGameSettings(config, userName, records.dates()), CallDeals(records));
  try {
    CallParts call{term, game, records, config, records.dates(), userName};
    RunAdmission(call);
  } catch (const DoorEndingEvent&) {
  }
  CarrierLostHandler(term, game, records, true);
}

}  // namespace

// The kit, the door-ending event, the terminal check, the week's files, the
// admission.
void RunCall(Platform& platform, const StartupResult& start, const DoorConfig& doorConfig) {
  Terminal term(platform, CallKitSettings(start));
  term.StartTerminal();
  armCarrierLost(term);

  const std::string& userName = start.session.userName;
  DoorConfig config = doorConfig;
  RecordsSettings settings{userName, config.asciiBulletinPath, config.colorBulletinPath,
                           config.WildcardCount, config.GamesPerDay, start.dates, ""};
  if (const auto league = CallLeague([&term](std::string_view m) { term.SysopNote(m); }))
    ApplyLeague(*league, config, settings, term);
  Records records(term, std::move(settings));
  bool lost = false;
  try {
    checkTerminal(term, config, start.graphics);
    if (!records.EnsureCurrentWeek() || !records.LoadWeekLetters()) gameNotAvailable(term, config);
  } catch (const DoorEndingEvent&) {
    lost = true;
  }
  if (lost) endBeforeTheWeek(term, records, config, start);
  admitCaller(term, records, config, userName);
}

bool CallerIsRemote(const StartupResult& start) {
  // A drop file whose port is "0" and that names no transport is the sysop
  // at this terminal only when the command line says so (--local): BBS
  // software on Linux writes such files for its telnet callers and may run
  // the door on the caller's own terminal, where the sysop's keys (the
  // shell among them) must never be within the caller's reach.
  const bool fromDropFile = start.session.dropFileKind != DropFileKind::Local;
  return start.session.remote() || start.options.transport != TransportOption::None ||
         (fromDropFile && !start.options.local);
}

bool StandardErrorIsTheSysops(bool local, const std::vector<int>& socketFds) {
  if (local) return standardErrorIsFreeOf({});
  std::vector<int> callers{STDIN_FILENO, STDOUT_FILENO};
  callers.insert(callers.end(), socketFds.begin(), socketFds.end());
  return standardErrorIsFreeOf(callers, true);
}

StartupReport StartupReportFor(const StartupResult& start) {
  const bool local = !CallerIsRemote(start);
  std::vector<int> sockets;
  if (start.options.transport == TransportOption::Socket) sockets.push_back(start.options.socketFd);
  if (start.session.transport.handle >= 0) sockets.push_back(start.session.transport.handle);
  return StartupReport(StandardErrorIsTheSysops(local, sockets));
}

TransportChoice ChooseTransport(const StartupResult& start) {
  using Kind = TransportChoice::Kind;
  const CommandLineOptions& o = start.options;
  TransportChoice choice;
  choice.telnet = o.telnet;
  choice.utf8 = o.utf8;
  choice.consoleTty = o.consoleTty;
  if (!CallerIsRemote(start)) {
    choice.localMode = true;
    return choice;
  }
  switch (o.transport) {
    case TransportOption::Stdio:
      choice.kind = Kind::Stdio;
      return choice;
    case TransportOption::Socket:
      choice.kind = Kind::Socket;
      choice.socketFd = o.socketFd;
      return choice;
    case TransportOption::Connect:
      choice.kind = Kind::Connect;
      choice.address = (o.connectHost.find(':') != std::string::npos ? "[" + o.connectHost + "]" : o.connectHost) +
                       ":" + std::to_string(o.connectPort);
      return choice;
    case TransportOption::Unix:
      choice.kind = Kind::Unix;
      choice.address = o.unixPath;
      return choice;
    case TransportOption::Device:
      choice.kind = Kind::Device;
      choice.address = o.devicePath;
      return choice;
    case TransportOption::None:
      break;
  }
  const DropTransport& named = start.session.transport;
  switch (named.kind) {
    case DropTransportKind::Socket:
    case DropTransportKind::Handle:
      choice.kind = Kind::Socket;
      choice.socketFd = named.handle;
      return choice;
    case DropTransportKind::Stdio:
    case DropTransportKind::None:
      break;
  }
  choice.kind = Kind::Stdio;
  return choice;
}

KitSettings CallKitSettings(const StartupResult& start) {
  return BuildKitSettings(start.session, start.graphics, CallerIsRemote(start));
}

}  // namespace vorda
