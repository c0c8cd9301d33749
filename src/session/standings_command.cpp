/*
 * Prints the week's standings from a single read of the score file, keeping remarks on err so that
 * redirected output holds the page alone.
 */
#include "session/standings_command.h"

#include <cmath>

#include "records/data_file.h"
#include "records/score_file.h"

namespace vorda {

int RunStandingsCommand(StandingsFormat format, const CallDates& dates, TextOut& out, TextOut& err) {
  const StandingsSource source = ReadStandingsSource(DataPath("", kScoreFileName));
  if (!source.ok()) {
    err << "vorda: " << source.error << '\n';
    return 1;
  }
  const double storedWeek = source.table.rows[1].WeekOf;
  // Fractions are dropped first, so 100.25 and 100.75 count as one week.
  if (std::floor(storedWeek) != std::floor(dates.WeekStart))
    err << "vorda: the score file holds the week of " << DateText(storedWeek)
        << "; the first call of this week starts a new one\n";
  out << FormatStandings(source.table, format, dates.WeekStart);
  return out.ok() ? 0 : 1;
}

}  // namespace vorda
