#include "records/standings_export.h"

#include <cmath>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/files.h"
#include "records/data_file.h"
#include "records/dates.h"
#include "records/standings.h"
#include "terminal/terminal.h"

namespace vorda {
namespace {

// Serials of 1/1/0001 and 12/31/9999: a date outside them is no date at all.
constexpr double kFirstSerial = -693593.0, kLastSerial = 2958465.0;

bool IsDate(double serial) { return std::isfinite(serial) && serial >= kFirstSerial && serial <= kLastSerial; }

std::string TrimmedName(std::string_view name) {
  name = name.substr(0, kNameWidth);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}


// The shape docs/standings-json.md describes; a page checks "format" and
// "version" before it reads the rest.  Nothing stands for nobody: the
// champion and the highest score are null until somebody has them, and
// the players are those who played, so no date is shown that is not one.
std::string JsonStandings(const ScoreTable& table, double currentWeekStart) {
  const PlayerRecord& week = table.rows[1];  // its WeekOf is the week the table holds
  const PlayerRecord& high = table.rows[2];
  std::string out = "{\n";
  out += "  \"format\": \"vorda-standings\",\n";
  out += "  \"version\": " + std::to_string(kStandingsJsonVersion) + ",\n";
  out += "  \"week\": {\"sunday\": " + JsonDate(week.WeekOf) +
         ", \"current\": " + (std::floor(week.WeekOf) == std::floor(currentWeekStart) ? "true" : "false") + "},\n";
  out += "  \"champion\": ";
  out += IsEmptyRecord(week) ? std::string("null")
                             : "{\"name\": " + JsonText(TrimmedName(week.Name)) +
                                   ", \"points\": " + std::to_string(week.Points) +
                                   ", \"week_of\": " + JsonDate(week.WeekOf - 7) + "}";
  out += ",\n  \"highest_score\": ";
  out += IsEmptyRecord(high) ? std::string("null")
                             : "{\"name\": " + JsonText(TrimmedName(high.Name)) +
                                   ", \"score\": " + std::to_string(high.Score) +
                                   ", \"week_of\": " + JsonDate(high.WeekOf) + "}";
  out += ",\n  \"players\": [";
  int place = 0;
  for (int r = 3; r <= ScoreTable::kRows; ++r) {
    const PlayerRecord& row = table.rows[r];
    if (IsEmptyRecord(row)) continue;
    const int days = DaysPlayed(row.DayFlags);
    out += place == 0 ? "\n" : ",\n";
    ++place;
    out += "    {\"place\": " + std::to_string(place) +
           ", \"name\": " + JsonText(TrimmedName(row.Name)) + ", \"last_on\": " + JsonDate(row.LastOn) +
           ", \"score\": " + std::to_string(row.Score) + ", \"days\": " + std::to_string(days) +
           ", \"average\": " + std::to_string(AverageScore(row.Score, days)) + "}";
  }
  out += place == 0 ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

// The colour page as an ANSI caller receives it, one line after the other:
// from the terminal's default colours, and back to them at the end.
std::string AnsiStandings(const ScoreTable& table) {
  constexpr std::string_view kReset = "\x1b[0m";
  int attribute = 7;
  std::string out(kReset);
  for (const std::string& line : StandingsLines(table.rows[1], table, table.rows[1].WeekOf, true))
    out += AnsiFromColorCodes(line, attribute) + "\r\n";
  return out + std::string(kReset);
}

}  // namespace

// A CP437 text as a JSON string in UTF-8.
std::string JsonText(std::string_view cp437Text) {
  std::string out = "\"";
  for (char c : cp437ToUtf8(cp437Text, false)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (uint8_t(c) < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(uint8_t(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A date as year-month-day, the form a web page's script reads.
std::string JsonDate(double serial) {
  int month = 0, day = 0, year = 0;
  std::sscanf(DateText(serial).c_str(), "%d/%d/%d", &month, &day, &year);
  char text[16];
  std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", year, month, day);
  return text;
}

std::optional<StandingsFormat> StandingsFormatNamed(std::string_view name) {
  if (name == "ascii") return StandingsFormat::Ascii;
  if (name == "ansi") return StandingsFormat::Ansi;
  if (name == "utf8") return StandingsFormat::Utf8;
  if (name == "json") return StandingsFormat::Json;
  return std::nullopt;
}

StandingsSource ReadStandingsSource(std::string_view scorePath) {
  StandingsSource source;
  DataFile file = ReadScoreFile(scorePath);
  source.state = file.state;
  const std::string path = resolvePath(scorePath);
  if (file.state == FileState::Missing) {
    source.error = "there is no score file " + path + ": nobody has played yet, or this is not the game's directory";
    return source;
  }
  if (file.state == FileState::Unreadable) {
    source.error = "cannot read the score file " + file.error;
    return source;
  }
  if (file.content.size() != kScoreFileSize) {
    source.error = "the score file " + path + " is damaged: it has " + std::to_string(file.size) +
                   " bytes, not " + std::to_string(kScoreFileSize) + " (75 records of 57 bytes)";
    return source;
  }
  source.table = DecodeScoreTable(file.content, 0, 0);
  const ScoreTable& t = source.table;
  bool dates = IsDate(t.rows[1].WeekOf) && IsDate(t.rows[1].WeekOf - 7) && IsDate(t.rows[2].WeekOf);
  // The page shows rows 3 to 12, played or not; the JSON every player.
  for (int r = 3; r <= ScoreTable::kRows; ++r) dates = dates && ((r > 12 && IsEmptyRecord(t.rows[r])) || IsDate(t.rows[r].LastOn));
  if (!dates) source.error = "the score file " + path + " is damaged: a date on the standings page is no date";
  return source;
}

std::string FormatStandings(const ScoreTable& table, StandingsFormat format, double currentWeekStart) {
  switch (format) {
    case StandingsFormat::Ascii: {
      std::string out;
      for (const std::string& line : StandingsLines(table.rows[1], table, table.rows[1].WeekOf, false))
        out += line + "\r\n";
      return out;
    }
    case StandingsFormat::Ansi: return AnsiStandings(table);
    case StandingsFormat::Utf8: return cp437ToUtf8(AnsiStandings(table), false);
    case StandingsFormat::Json: return JsonStandings(table, currentWeekStart);
  }
  return {};
}

}  // namespace vorda
