#pragma once
// A call's records on the fake kit, with its data files in a fresh
// directory: the settings of the call, the Records, and helpers to read and
// plant the files.

#include <memory>
#include <optional>
#include <string>

#include "fake/kit_harness.h"
#include "records/dates.h"
#include "records/letters.h"
#include "records/records.h"
#include "records/score_file.h"
#include "records/score_update.h"
#include "temp_dir.h"

namespace vorda::test {

inline constexpr LocalDateTime kSunday{2025, 3, 9, 9, 15, 0};     // serial 45725
inline constexpr LocalDateTime kTuesday{2025, 3, 11, 12, 0, 0};   // same week
inline constexpr LocalDateTime kSaturday{2025, 3, 15, 22, 0, 0};  // same week
inline constexpr LocalDateTime kNextSunday{2025, 3, 16, 8, 0, 0};

struct CallOptions {
  std::string userName = "Ann Lee";
  LocalDateTime when = kTuesday;
  int wildcards = 1;
  int gamesPerDay = 3;
  bool bulletins = true;
  bool remote = false;  // a caller on the fake line, whose bytes the test can read
};

class RecordsCall {
 public:
  RecordsCall(const TempDir& dir, CallOptions o = {})
      : harness(fake::KitOptions{.remote = o.remote}),
        options(std::move(o)),
        dates(ComputeCallDates(options.when)),
        records(harness.kit, RecordsSettings{options.userName,
                                             options.bulletins ? dir.file("BULL.TXT") : "NONE",
                                             options.bulletins ? dir.file("BULLC.TXT") : "none",
                                             options.wildcards, options.gamesPerDay, dates, dir.path()}) {
    harness.fake.calendar.value = options.when;  // the clock of this call's machine
  }

  // The row the admission fills for the caller, as the session does.
  void Admit() {
    const CallDates& now = records.dates();
    PlayerRecord& row = records.table().rows[records.FindPlayerRow()];
    if (IsEmptyRecord(row) || row.Name != StoredName(options.userName))
      row = {StoredName(options.userName), now.WeekStart, 0, 0, now.Today, "00000000"};
  }

  // The end of a turn as the session runs it: the result stored, the
  // caller told when it was not, the standings offered.
  Records::Stored EndTurn(int32_t callPoints, int missedDay = 0, PlayerStanding found = {}) {
    const Records::Stored stored =
        records.UpdateScores({options.userName, callPoints, missedDay, found, records.dates()});
    records.TellNotStored(stored);
    records.OfferStandings(false, CarrierLoss::None);
    return stored;
  }

  std::string Screen(int row) const { return harness.Row(row); }
  bool ScreenHas(std::string_view text) const {
    for (int r = 1; r <= 25; ++r)
      if (harness.kit.Video().rowText(r).find(text) != std::string::npos) return true;
    return false;
  }
  const std::vector<std::string>& Notes() const { return harness.fake.console.notes; }

  fake::KitHarness harness;
  CallOptions options;
  CallDates dates;
  Records records;
};

// The score file of the directory, read back.
inline ScoreTable StoredTable(const TempDir& dir) {
  return DecodeScoreTable(dir.read(kScoreFileName), -1, -1);
}

inline void PlantTable(const TempDir& dir, const ScoreTable& table) {
  dir.write(kScoreFileName, EncodeScoreTable(table));
}

inline PlayerRecord Player(const std::string& name, int32_t score, double weekStart, double lastOn,
                           std::string flags = "00000000") {
  return {StoredName(name), weekStart, score, score, lastOn, std::move(flags)};
}

// A call admitted in the week's files (which an earlier call may have
// made), as the session admits one.
inline std::unique_ptr<RecordsCall> AdmittedCall(TempDir& dir, CallOptions o = {}) {
  auto call = std::make_unique<RecordsCall>(dir, std::move(o));
  EXPECT_TRUE(call->records.EnsureCurrentWeek());
  call->Admit();
  return call;
}

}  // namespace vorda::test
