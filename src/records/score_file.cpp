#include "records/score_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "records/data_file.h"

namespace vorda {
namespace {

constexpr int kFirstPlayerRow = 3;

void PutText(std::string& out, std::string_view text, size_t width) {
  text = text.substr(0, width);
  out.append(text);
  out.append(width - text.size(), ' ');
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

void PutF64(std::string& out, double d) {
  const uint64_t v = std::bit_cast<uint64_t>(d);
  for (int i = 0; i < 8; ++i) out += char((v >> (8 * i)) & 0xFF);
}

uint64_t GetLE(std::string_view bytes, size_t at, int size) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The file's byte order is the machine's: one load.
    std::memcpy(&v, bytes.data() + at, size_t(size));
  } else {
    for (int i = 0; i < size; ++i) v |= uint64_t(uint8_t(bytes[at + i])) << (8 * i);
  }
  return v;
}

// Field offsets inside a 57-byte record.
constexpr size_t kName = 0, kWeekOf = 25, kPoints = 33, kScore = 37, kLastOn = 41, kFlags = 49;

// A record made from its 57 bytes: each text made at once from its bytes.
PlayerRecord DecodeRecord(std::string_view r) {
  return PlayerRecord{std::string(r.substr(kName, kNameWidth)),
                      std::bit_cast<double>(GetLE(r, kWeekOf, 8)),
                      int32_t(uint32_t(GetLE(r, kPoints, 4))),
                      int32_t(uint32_t(GetLE(r, kScore, 4))),
                      std::bit_cast<double>(GetLE(r, kLastOn, 8)),
                      std::string(r.substr(kFlags, kFlagsWidth))};
}

// A name compared as the file keeps it: cut to 25, trailing blanks dropped.
std::string_view ComparableName(std::string_view name) {
  name = name.substr(0, kNameWidth);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

}  // namespace

PlayerRecord EmptyRecord(double weekStart, double today) {
  PlayerRecord rec;
  rec.Name = StoredName("No One Yet");
  rec.WeekOf = weekStart;
  rec.Points = 0;
  rec.Score = 0;
  rec.LastOn = today;
  rec.DayFlags = "00000000";
  return rec;
}

bool IsEmptyRecord(const PlayerRecord& record) {
  return record.Name.compare(0, 6, "No One") == 0;
}

std::string StoredName(std::string_view name) {
  std::string out;
  PutText(out, name, kNameWidth);
  return out;
}

std::string EncodeScoreTable(const ScoreTable& table) {
  std::string out;
  out.reserve(kScoreFileSize);
  for (int k = 1; k <= ScoreTable::kRows; ++k) {
    const PlayerRecord& rec = table.rows[k];
    PutText(out, rec.Name, kNameWidth);
    PutF64(out, rec.WeekOf);
    PutU32(out, uint32_t(rec.Points));
    PutU32(out, uint32_t(rec.Score));
    PutF64(out, rec.LastOn);
    PutText(out, rec.DayFlags, kFlagsWidth);
  }
  return out;
}

// The rows the file holds whole, and empty records after them.
ScoreTable DecodeScoreTable(std::string_view bytes, double weekStart, double today) {
  // The rows are made as they are decoded, not made empty and then written
  // over: a start decodes the whole table.
  std::vector<PlayerRecord> rows;
  rows.reserve(ScoreTable::kRows + 1);
  rows.emplace_back();  // row 0, unused
  const size_t whole = std::min<size_t>(bytes.size() / ScoreTable::kRecordSize, ScoreTable::kRows);
  for (size_t k = 1; k <= whole; ++k)
    rows.push_back(DecodeRecord(bytes.substr((k - 1) * ScoreTable::kRecordSize, ScoreTable::kRecordSize)));
  if (whole < size_t(ScoreTable::kRows)) rows.resize(ScoreTable::kRows + 1, EmptyRecord(weekStart, today));
  return ScoreTable{std::move(rows)};
}

ScoreTable NewScoreTable(double weekStart, double today) { return DecodeScoreTable({}, weekStart, today); }

PlayerRecord DecodeScoreRow(std::string_view bytes, int k, double weekStart, double today) {
  const size_t whole = std::min<size_t>(bytes.size() / ScoreTable::kRecordSize, ScoreTable::kRows);
  if (k < 1 || size_t(k) > whole) return EmptyRecord(weekStart, today);
  return DecodeRecord(bytes.substr(size_t(k - 1) * ScoreTable::kRecordSize, ScoreTable::kRecordSize));
}

// One pass with stepping back over rows 3..75 (a gnome sort): a row moves up
// only past rows with a lower Score, so equal scores keep their order.
void SortScoreRows(ScoreTable& table) {
  auto& rows = table.rows;
  int i = kFirstPlayerRow;
  while (i <= ScoreTable::kRows - 1) {
    if (rows[i + 1].Score > rows[i].Score) {
      std::swap(rows[i], rows[i + 1]);
      i = (i == kFirstPlayerRow) ? i + 1 : i - 1;
    } else {
      ++i;
    }
  }
}

// The caller's row, or the first empty row for a new player.  With rows
// 3..75 all taken by others the new player takes row 75.  The whole name
// must match (trailing blanks aside), so BOB never takes BOBBY's record.
int FindPlayerRow(const ScoreTable& table, std::string_view userName) {
  const std::string_view wanted = ComparableName(userName);
  for (int r = kFirstPlayerRow; r <= ScoreTable::kRows; ++r) {
    if (IsEmptyRecord(table.rows[r])) return r;
    if (ComparableName(table.rows[r].Name) == wanted) return r;
  }
  return ScoreTable::kRows;
}

int FindPlayerRowInFile(std::string_view bytes, std::string_view userName, const PlayerRecord* given,
                        int givenRow) {
  const std::string_view wanted = ComparableName(userName);
  const size_t whole = std::min<size_t>(bytes.size() / ScoreTable::kRecordSize, ScoreTable::kRows);
  for (int r = kFirstPlayerRow; r <= ScoreTable::kRows; ++r) {
    std::string_view name;
    if (given && r == givenRow) name = given->Name;
    else if (size_t(r) > whole) return r;  // a row past the whole records read is an empty record
    else name = bytes.substr(size_t(r - 1) * ScoreTable::kRecordSize + kName, kNameWidth);
    if (name.substr(0, 6) == "No One") return r;  // IsEmptyRecord
    if (ComparableName(name) == wanted) return r;
  }
  return ScoreTable::kRows;
}

bool CreateScoreFile(std::string_view path, double weekStart, double today, std::string* error) {
  return replaceFile(path, EncodeScoreTable(NewScoreTable(weekStart, today)), error);
}

LoadedScoreTable LoadScoreTable(std::string_view path, double weekStart, double today) {
  return TakeScoreTable(ReadScoreFile(path), weekStart, today);
}

LoadedScoreTable TakeScoreTable(DataFile file, double weekStart, double today) {
  // The decoded table is the one returned: no empty table is made first.
  const std::string_view bytes = file.state == FileState::Read ? std::string_view(file.content) : std::string_view();
  return LoadedScoreTable{file.state, DecodeScoreTable(bytes, weekStart, today), std::move(file.error)};
}

bool SaveScoreTable(std::string_view path, ScoreTable& table, std::string* error) {
  SortScoreRows(table);
  return replaceFile(path, EncodeScoreTable(table), error);
}

}  // namespace vorda
