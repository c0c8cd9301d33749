#include "session/admission.h"

#include "session/farewell.h"

namespace vorda {

namespace {

bool dayOpen(std::string_view dayFlags, int day) {
  return day >= 1 && size_t(day) <= dayFlags.size() && dayFlags[size_t(day - 1)] == '0';
}

std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

struct MenuItem {
  const char* text;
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

template <size_t N>
void showMenu(Terminal& term, const MenuItem (&items)[N]) {
  for (const MenuItem& item : items) term.PrintCoded(item.text, item.row, item.col, 15, 0);
}

class Admission {
 public:
  explicit Admission(CallParts& call) : call_(call), term_(call.term) {}

  [[noreturn]] void run() {
    takeCallersRow();
    const TurnDecision turn = DecideTurn(dayFlags_, call_.dates.Weekday);
    switch (turn.kind) {
      case TurnKind::Today:
        mainMenu(0);
      case TurnKind::MissedDay:
        offerMissedDay(turn.day);
      case TurnKind::Refused:
        refuse();
    }
    refuse();
  }

 private:
  // The caller's row of the table loaded at start-up.  A caller without a
  // record this week gets the row FindPlayerRow names, filled in memory
  // only; the score update writes it.
  void takeCallersRow() {
    PlayerRecord& row = call_.records.table().rows.at(size_t(call_.records.FindPlayerRow()));
    const std::string name = StoredName(call_.userName);
    // When all player rows are taken, FindPlayerRow names row 75 even though
    // it belongs to somebody else; that player's points and days are not the
    // caller's.
    const bool found = !IsEmptyRecord(row) && StoredName(row.Name) == name;
    if (found) {
      dayFlags_ = row.DayFlags;
      call_.game.state().PlayerTotal = row.Points;
      return;
    }
    row.Name = name;
    row.WeekOf = call_.dates.WeekStart;
    row.Points = 0;
    row.Score = 0;
    row.LastOn = call_.dates.Today;
    row.DayFlags = "00000000";
    dayFlags_ = row.DayFlags;
    call_.game.state().PlayerTotal = 0;
  }

  [[noreturn]] void refuse() {
    call_.records.DrawTitleScreen();
    term_.PrintCoded(" SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !", 16, 17, 12, 0);
    term_.Pause(1);
    term_.PrintCoded("  YOU CAN'T PLAY AGAIN UNTIL TOMORROW!       ", 17, 17, 12, 0);
    term_.Pause(2);
    standingsAndFarewell(true);
  }

  [[noreturn]] void offerMissedDay(int day) {
    call_.records.DrawTitleScreen();
    term_.PrintCoded("Score File Shows You Already Played Today's Turn !", 16, 9, 14, 0);
    term_.Pause(1);
    term_.PrintCoded("@X0E   Want to play a missed day ?                 ", 17, 9, 14, 0);
    for (;;) {
      const std::string key = upperAscii(term_.WaitKey());
      if (key == "Y") mainMenu(day);
      if (key == "N") standingsAndFarewell(true);
    }
  }

  [[noreturn]] void standingsAndFarewell(bool refused) {
    const int carrierLost = call_.game.state().CarrierLost;
    call_.records.OfferStandings(refused, carrierLost);
    if (carrierLost > 10) ExitAfterCarrierLoss(term_);
    QuitToBBS(term_, call_.config);
  }

  [[noreturn]] void mainMenu(int missedDay) {
    term_.ClearScreen();
    call_.records.DrawTitleScreen();
    GameState& state = call_.game.state();
    state.GamePoints = 0;
    state.GameNumber = 0;
    showMenu(term_, kMenuA);
    for (;;) {
      const std::string key = term_.WaitValidKey("1234");
      if (key == "1") {
        call_.records.ShowInstructions();
        showMenu(term_, kMenuB);
      } else if (key == "2") {
        term_.Local().clearWindow();
        call_.records.BuildStandingsPage(3);
        showMenu(term_, kMenuC);
      } else if (key == "3") {
        play(missedDay);
      } else if (key == "4") {
        QuitToBBS(term_, call_.config);
      }
    }
  }

  [[noreturn]] void play(int missedDay) {
    term_.ClearScreen();
    const TurnEnd end = call_.game.StartGame();
    if (end == TurnEnd::UpdateScores) {
      call_.records.UpdateScores(call_.game.state().PlayerTotal, missedDay, dayFlags_);
      QuitToBBS(term_, call_.config);
    }
    call_.records.CloseWithoutUpdate();
    ExitAfterCarrierLoss(term_);
  }

  CallParts& call_;
  Terminal& term_;
  std::string dayFlags_;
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
