#pragma once
// The score file "VORDA.ply": 75 records of 57 bytes, no header,
// little-endian integers, IEEE-754 doubles, blank-padded texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorda {

struct PlayerRecord {
  std::string Name;        // up to 25 characters in the file
  double WeekOf = 0;       // WeekStart of the week the record was last written
  int32_t Points = 0;
  int32_t Score = 0;
  double LastOn = 0;
  std::string DayFlags = "00000000";
  bool operator==(const PlayerRecord&) const = default;
};

// Rows 1..75 ([0] unused): 1 last week's champion, 2 the highest weekly
// score ever, 3..75 the week's players in descending order of Score.
struct ScoreTable {
  static constexpr int kRows = 75;
  static constexpr int kRecordSize = 57;
  // Held on the heap: a table goes from the file to the call by moves, and
  // each stack frame it passed through would otherwise keep 6.7 KB of the
  // door's private memory.
  std::vector<PlayerRecord> rows = std::vector<PlayerRecord>(kRows + 1);
};

inline constexpr std::string_view kScoreFileName = "VORDA.ply";
inline constexpr int kNameWidth = 25;
inline constexpr int kFlagsWidth = 8;
inline constexpr size_t kScoreFileSize = size_t(ScoreTable::kRows) * ScoreTable::kRecordSize;

PlayerRecord EmptyRecord(double weekStart, double today);
bool IsEmptyRecord(const PlayerRecord& record);

// A name as the file stores it: cut or padded with blanks to 25 characters.
std::string StoredName(std::string_view name);

// Byte image of the whole file, and back.  A shorter image is read for the
// whole records it holds; the rest count as empty records of that week.
std::string EncodeScoreTable(const ScoreTable& table);
ScoreTable DecodeScoreTable(std::string_view bytes, double weekStart, double today);

// Row k (1..75) of the table DecodeScoreTable makes of `bytes`, made alone.
PlayerRecord DecodeScoreRow(std::string_view bytes, int k, double weekStart, double today);
// FindPlayerRow in the table DecodeScoreTable would make of `bytes`, with
// `given` (when set) in row `givenRow`, looked up in the bytes themselves.
int FindPlayerRowInFile(std::string_view bytes, std::string_view userName, const PlayerRecord* given = nullptr,
                        int givenRow = 0);

// 75 empty records of the week.
ScoreTable NewScoreTable(double weekStart, double today);

void SortScoreRows(ScoreTable& table);
int FindPlayerRow(const ScoreTable& table, std::string_view userName);

// ---- The file itself ------------------------------------------------------
// `path` is the score file's name as the file helpers take it.

// How a data file stood when it was read.
enum class FileState {
  Missing,     // no such file
  Unreadable,  // there, but it could not be read: never overwrite it
  Read,
};

struct DataFile;

struct LoadedScoreTable {
  FileState state = FileState::Missing;
  ScoreTable table;
  std::string error;  // why it could not be read
};

// Writes a new file of 75 empty records, replacing the old one as a whole.
bool CreateScoreFile(std::string_view path, double weekStart, double today,
                     std::string* error = nullptr);
// Reads all 75 records; a missing file leaves the table as 75 empty records.
LoadedScoreTable LoadScoreTable(std::string_view path, double weekStart, double today);
// The same for a score file already read (ReadDataFile).
LoadedScoreTable TakeScoreTable(DataFile file, double weekStart, double today);
// Sorts rows 3..75 and writes all 75 records, replacing the file as a whole;
// on failure the old file stays as it was.
bool SaveScoreTable(std::string_view path, ScoreTable& table, std::string* error = nullptr);

}  // namespace vorda
