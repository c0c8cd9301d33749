#pragma once
// The week's standings page outside a call, for the sysop to put on the
// BBS's login screens or web pages: read from the score file, never written.
//
//   ascii  the ASCII bulletin's text, byte for byte (CP437, CR LF)
//   ansi   the colour bulletin with its "@X" codes turned into the ANSI
//          colour changes the kit sends a caller (CP437, CR LF)
//   utf8   the ansi page in UTF-8: ANSI colours for a terminal that takes UTF-8
//   json   the week, the champion, the highest score and every player of
//          the week, for a web page: the shape of docs/standings-json.md

#include <optional>
#include <string>
#include <string_view>

#include "records/score_file.h"

namespace vorda {

enum class StandingsFormat { Ascii, Ansi, Utf8, Json };

// "ascii", "ansi", "utf8" or "json"; nothing for any other name.
std::optional<StandingsFormat> StandingsFormatNamed(std::string_view name);

// The score file as the page needs it.  `error` says why there is no page:
// the file is missing, cannot be read, or is damaged (not 75 whole
// records, or a date on the page that no calendar has).
struct StandingsSource {
  FileState state = FileState::Missing;
  ScoreTable table;
  std::string error;
  bool ok() const { return state == FileState::Read && error.empty(); }
};

StandingsSource ReadStandingsSource(std::string_view scorePath);

// The version of the JSON shape, in its "version" field: raised whenever a
// field changes meaning or goes away.
inline constexpr int kStandingsJsonVersion = 1;

// A CP437 text as a JSON string in UTF-8, and a date serial as the
// "year-month-day" string a web page's script reads: the same in every
// JSON the door writes.
std::string JsonText(std::string_view cp437Text);
std::string JsonDate(double serial);

// The page of the week the table holds: the champion is record 1, the week
// record 1's WeekOf, as the bulletins of that week show them.  The JSON
// says whether that week is the one of `currentWeekStart`.
std::string FormatStandings(const ScoreTable& table, StandingsFormat format, double currentWeekStart = 0);

}  // namespace vorda
