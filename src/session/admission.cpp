#include "session/admission.h"

#include <array>

#include "session/farewell.h"
#include "terminal/text_helpers.h"

namespace vorda {

namespace {

bool dayOpen(std::string_view dayFlags, int day) {
  return day >= 1 && size_t(day) <= dayFlags.size() && dayFlags[size_t(day - 1)] == '0';
}

// The texts are held in the items themselves, so that no table of
// pointers needs relocating at start.
struct MenuItem {
  char text[40];
  int row;
  int col;
};

// Menu A stands on the title screen; B is drawn below the instructions, C
// below the standings.  The keys stay "1234" whatever a menu shows.
constexpr MenuItem kMenuA[] = {
    {"    1 -  View Instructions          ", 17, 8},
    {"    2 -  View Scores                ", 18, 8},
    {"    3 -  Play Game            ", 17, 44},
    {"    4 -  Quit to BBS          ", 18, 44},
    {"    Your Choice ?      ", 19, 28},
};
constexpr MenuItem kMenuB[] = {
    {"    2 -  View Scores                ", 22, 8},
    {"    3 -  Play Game            ", 22, 44},
    {"    4 -  Quit to BBS          ", 23, 44},
    {"    Your Choice ?      ", 23, 8},
};
constexpr MenuItem kMenuC[] = {
    {"    1 -  View Instructions    ", 21, 8},
    {"    3 -  Play Game            ", 21, 44},
    {"    4 -  Quit to BBS          ", 22, 44},
    {"    Your Choice ?      ", 22, 8},
};

// A menu's bytes are made once and kept in `made`.
template <size_t N>
void showMenu(Terminal& term, MadeScreen& made, const MenuItem (&items)[N]) {
  term.PrintCodedScreen(made, [&items] {
    std::array<CodedText, N> texts;
    for (size_t i = 0; i < N; ++i)
      texts[i] = {items[i].text, items[i].row, items[i].col, PcColor::White, PcColor::Black};
    return texts;
  });
}

// The admission and the menu as steps: each step runs and names the step
// that follows, until one of the two ways out.
class Admission {
 public:
  explicit Admission(CallParts& call) : call_(call), term_(call.term) {}

  [[noreturn]] void run() {
    Step step = Step::TakeCallersRow;
    while (step != Step::QuitToBBS && step != Step::LeaveQuietly) step = runStep(step);
    if (step == Step::QuitToBBS) QuitToBBS(term_, call_.config);
    ExitAfterCarrierLoss(term_);
  }

 private:
  enum class Step {
    TakeCallersRow,   // then the turn decided: the menu, a missed day, or refusal
    Refuse,
    OfferMissedDay,
    StandingsAndFarewell,
    MainMenu,         // the title screen with menu A
    MenuChoice,       // waits for 1 to 4
    Instructions,
    Standings,
    Play,
    StoreResult,      // the turn's result into the score file
    TellNotStored,    // the caller told that it could not be stored
    QuitToBBS,        // the normal way out
    LeaveQuietly,     // the way out after a lost carrier
  };

  Step runStep(Step step) {
    switch (step) {
      case Step::TakeCallersRow: return takeCallersRow();
      case Step::Refuse: return refuse();
      case Step::OfferMissedDay: return offerMissedDay();
      case Step::StandingsAndFarewell: return standingsAndFarewell();
      case Step::MainMenu: return mainMenu();
      case Step::MenuChoice: return menuChoice();
      case Step::Instructions: return instructions();
      case Step::Standings: return standings();
      case Step::Play: return play();
      case Step::StoreResult: return storeResult();
      case Step::TellNotStored: return tellNotStored();
      case Step::QuitToBBS:
      case Step::LeaveQuietly:
        break;
    }
    return step;
  }

  // The caller's row of the table loaded at start-up, and the turn it
  // gives.  A caller without a record this week gets the row FindPlayerRow
  // names, filled in memory only; the score update writes it.
  Step takeCallersRow() {
    const int r = call_.records.FindPlayerRow();
    PlayerRecord row = call_.records.Row(r);
    // When all player rows are taken, FindPlayerRow names row 75 even though
    // it belongs to somebody else; that player's points and days are not the
    // caller's.
    found_ = StandingIn(row, call_.userName);
    if (!IsCallersRow(row, call_.userName)) {
      row.Name = StoredName(call_.userName);
      row.WeekOf = call_.dates.WeekStart;
      row.Points = found_.points;
      row.Score = found_.points;
      row.LastOn = call_.dates.Today;
      row.DayFlags = found_.dayFlags;
      call_.records.SetRow(r, row);
    }
    const TurnDecision turn = DecideTurn(found_.dayFlags, call_.dates.Weekday);
    switch (turn.kind) {
      case TurnKind::Today:
        return Step::MainMenu;
      case TurnKind::MissedDay:
        offeredDay_ = turn.day;
        return Step::OfferMissedDay;
      case TurnKind::Refused:
        break;
    }
    return Step::Refuse;
  }

  Step refuse() {
    call_.records.DrawTitleScreen();
    term_.PrintCoded(" SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !", 16, 17,
                     PcColor::LightRed, PcColor::Black);
    term_.Pause(1);
    term_.PrintCoded("  YOU CAN'T PLAY AGAIN UNTIL TOMORROW!       ", 17, 17,
                     PcColor::LightRed, PcColor::Black);
    term_.Pause(2);
    return Step::StandingsAndFarewell;
  }

  Step offerMissedDay() {
    call_.records.DrawTitleScreen();
    term_.PrintCoded("Score File Shows You Already Played Today's Turn !", 16, 9,
                     PcColor::Yellow, PcColor::Black);
    term_.Pause(1);
    term_.PrintCoded("@X0E   Want to play a missed day ?                 ", 17, 9,
                     PcColor::Yellow, PcColor::Black);
    for (;;) {
      const std::string key = upperAscii(term_.WaitKey());
      if (key == "Y") {
        missedDay_ = offeredDay_;
        return Step::MainMenu;
      }
      if (key == "N") return Step::StandingsAndFarewell;
    }
  }

  // The caller is refused a turn (or declines the missed day), or the
  // turn's result has been stored: the standings on offer, then the
  // farewell.
  Step standingsAndFarewell() {
    const CarrierLoss carrierLost = call_.game.state().CarrierLost;
    call_.records.OfferStandings(!played_, carrierLost);
    return CallerGone(carrierLost) ? Step::LeaveQuietly : Step::QuitToBBS;
  }

  Step mainMenu() {
    term_.ClearScreen();
    call_.records.DrawTitleScreen();
    GameState& state = call_.game.state();
    state.GamePoints = 0;
    state.GameNumber = 0;
    showMenu(term_, menuA_, kMenuA);
    return Step::MenuChoice;
  }

  Step menuChoice() {
    const std::string key = term_.WaitValidKey("1234");
    if (key == "1") return Step::Instructions;
    if (key == "2") return Step::Standings;
    if (key == "3") return Step::Play;
    if (key == "4") return Step::QuitToBBS;
    return Step::MenuChoice;
  }

  Step instructions() {
    call_.records.ShowInstructions();
    showMenu(term_, menuB_, kMenuB);
    return Step::MenuChoice;
  }

  Step standings() {
    term_.Local().clearWindowLater();
    call_.records.BuildStandingsPage(StandingsTarget::Screen);
    showMenu(term_, menuC_, kMenuC);
    return Step::MenuChoice;
  }

  // The turn: stored when the game ends normally (for the missed day when
  // one was taken), nothing stored when the call was lost in it.
  Step play() {
    term_.ClearScreen();
    const TurnOutcome turn = call_.game.StartGame(found_.points);
    if (turn.end == TurnEnd::UpdateScores) {
      played_ = true;
      callPoints_ = int64_t(turn.weekTotal) - found_.points;
      return Step::StoreResult;
    }
    call_.records.CloseWithoutUpdate();
    return Step::LeaveQuietly;
  }

  // The call's points go onto the caller's row as the score file holds it
  // now; the row found at admission stands in only when it is gone.
  Step storeResult() {
    const CallDates& dates = call_.records.dates();
    stored_ = call_.records.UpdateScores(
        TurnResult{call_.userName, int32_t(callPoints_), missedDay_, found_, dates});
    return stored_ == Records::Stored::Yes ? Step::StandingsAndFarewell : Step::TellNotStored;
  }

  Step tellNotStored() {
    call_.records.TellNotStored(stored_);
    return Step::StandingsAndFarewell;
  }

  CallParts& call_;
  Terminal& term_;
  PlayerStanding found_;  // the caller's points and day flags at admission
  bool played_ = false;   // the turn was played to its end
  int64_t callPoints_ = 0;
  Records::Stored stored_ = Records::Stored::No;
  int offeredDay_ = 0;  // the missed day on offer
  int missedDay_ = 0;   // the missed day being played; 0 for today's turn
  MadeScreen menuA_, menuB_, menuC_;
};

}  // namespace

TurnDecision DecideTurn(std::string_view dayFlags, int weekday) {
  if (dayOpen(dayFlags, weekday)) return {TurnKind::Today, 0};
  for (int day = weekday - 1; day >= 1; --day)
    if (dayOpen(dayFlags, day)) return {TurnKind::MissedDay, day};
  return {TurnKind::Refused, 0};
}

void RunAdmission(CallParts& call) { Admission(call).run(); }

}  // namespace vorda
