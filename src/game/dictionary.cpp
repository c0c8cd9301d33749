#include "game/dictionary.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/files.h"
#include "platform/mapped_file.h"

namespace vorda {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Calls f(line) for every line of the content; LF, CR LF and CR end a line,
// and a last line without an end counts.  f returns false to stop.
template <typename F>
void ForEachLine(std::string_view content, F&& f) {
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = content.size();
    if (!f(content.substr(pos, end - pos))) return;
    pos = end;
    if (pos < content.size() && content[pos] == '\r') ++pos;
    if (pos < content.size() && content[pos] == '\n') ++pos;
  }
}

}  // namespace

std::string_view DictionaryItem(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t end = line.find(',', start);
  if (end == std::string_view::npos) end = line.size();
  while (end > start && IsBlank(line[end - 1])) --end;
  return line.substr(start, end - start);
}

namespace {

// Ranges this short are read line by line, as a whole list once was.
constexpr size_t kScanBytes = 512;

// The start of the first line that begins at or after `pos` (the content's
// size when none does).  A line begins after LF, and after a CR that no LF
// follows.
size_t LineStartFrom(std::string_view content, size_t pos) {
  if (pos == 0) return 0;
  for (; pos < content.size(); ++pos) {
    const char before = content[pos - 1];
    if (before == '\n' || (before == '\r' && content[pos] != '\n')) return pos;
  }
  return content.size();
}

// The entry of the line that begins at `start`; `next` is where the next
// line begins.
std::string_view ItemAt(std::string_view content, size_t start, size_t& next) {
  size_t end = content.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = content.size();
  next = end;
  if (next < content.size() && content[next] == '\r') ++next;
  if (next < content.size() && content[next] == '\n') ++next;
  return DictionaryItem(content.substr(start, end - start));
}

LookupResult Answer(int order) { return order == 0 ? LookupResult::Valid : LookupResult::Refused; }

// An entry's first bytes as a number that orders as the entries do (by
// character code), for guessing where in a list an entry lies.
double KeyOf(std::string_view item) {
  uint64_t key = 0;
  for (size_t i = 0; i < 7; ++i) key = key << 8 | (i < item.size() ? uint8_t(item[i]) : 0);
  return double(key);
}

}  // namespace

// The list is read as from its start: the answer is the first entry that
// does not sort before the word (blank lines hold none).  In a sorted list
// that entry is found by narrowing the range of lines it can be on, so a
// lookup reads a few lines of even a very large list.  The first look is
// where the word's first bytes place it were a letter's entries spread
// evenly from its initial and "A" to its initial and "Z"; from there the
// range is widened in doubling steps until it holds the answer, then
// halved.  So a lookup in a mapped list touches few of its pages whatever
// its size, and a list spread unevenly still takes a number of steps that
// grows with the logarithm of its size.
LookupResult LookupInList(std::string_view content, std::string_view word) {
  if (word.empty()) {  // the first line's entry, whatever it is, answers
    if (content.empty()) return LookupResult::NotFound;
    size_t next = 0;
    return Answer(ItemAt(content, 0, next).empty() ? 0 : 1);
  }
  // Every entry on a line that begins before `low` sorts before the word;
  // the answer is on a line that begins before `high`, or else `beyond`.
  size_t low = 0, high = content.size();
  LookupResult beyond = LookupResult::NotFound;
  // The look at the first entry from `middle` on: false when it sorts
  // before the word (`low` moves past it), true when it does not or there
  // is none before `high` (`high` moves to it).
  auto above = [&](size_t middle) {
    size_t at = LineStartFrom(content, middle), next = at;
    std::string_view item;
    for (; at < high; at = next) {
      item = ItemAt(content, at, next);
      if (!item.empty()) break;
    }
    if (at >= high) {  // only blank lines from the middle on
      high = middle;
      return true;
    }
    const int order = item.compare(word);  // by character code
    if (order < 0) {
      low = next;
      return false;
    }
    high = at;
    beyond = Answer(order);
    return true;
  };
  if (high - low > kScanBytes) {
    const char first[2] = {word[0], 'A'}, last[2] = {word[0], 'Z' + 1};
    const double from = KeyOf({first, 2}), to = KeyOf({last, 2}), key = KeyOf(word);
    const double share = key >= from && key < to ? (key - from) / (to - from) : 0.5;
    const size_t guess = std::min(high - 1, size_t(share * double(high)));
    constexpr size_t kFirstStep = 1024;
    if (above(guess)) {
      for (size_t step = kFirstStep; high - low > step && above(high - step); step *= 2) {
      }
    } else {
      for (size_t step = kFirstStep; high - low > step && !above(low + step); step *= 2) {
      }
    }
  }
  while (high - low > kScanBytes) above(low + (high - low) / 2);
  for (size_t at = low, next = low; at < high; at = next) {
    const std::string_view item = ItemAt(content, at, next);
    if (item.empty()) continue;
    const int order = item.compare(word);
    if (order >= 0) return Answer(order);
  }
  return beyond;
}

std::string DictionaryPrefix(std::string_view dictionaryDir) {
  std::string dir(dictionaryDir);
  if (dir.empty() || dir == "HOME" || dir == "HOME\\") return "";
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

std::string DictionaryFileName(std::string_view dictionaryDir, char initial) {
  return DictionaryPrefix(dictionaryDir) + initial + "1.dic";
}

Dictionary::Dictionary(std::string_view dictionaryDir) : prefix_(DictionaryPrefix(dictionaryDir)) {}

Dictionary::Answer Dictionary::Lookup(std::string_view word) {
  Answer answer;
  if (word.empty()) return answer;
  std::unique_ptr<LetterFile>& slot = files_[static_cast<unsigned char>(word[0])];
  if (!slot) slot = std::make_unique<LetterFile>();
  LetterFile& file = *slot;
  if (!file.loaded) {
    file.loaded = true;
    file.name = prefix_ + word[0] + "1.dic";
    file.content = MappedFile::open(file.name, &file.error);
  }
  answer.fileName = file.name;
  if (!file.content) {
    answer.fileMissing = true;
    answer.error = file.error;
    return answer;
  }
  answer.result = LookupInList(file.content->content(), word);
  return answer;
}

std::vector<std::string> DictionaryReport(std::string_view dictionaryDir) {
  std::vector<std::string> lines;
  std::string prefix = DictionaryPrefix(dictionaryDir);
  lines.push_back("dictionary directory: " +
                  (prefix.empty() ? std::string("the working directory") : resolvePath(prefix)));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = prefix + letter + "1.dic";
    std::string line = "dictionary " + std::string(1, letter) + ": ";
    std::string error;
    std::optional<std::string> content = readWholeFile(name, &error);
    if (!content) {
      lines.push_back(line + "cannot be read: " + (error.empty() ? name : error));
      continue;
    }
    long words = 0, firstUnsorted = 0, firstLower = 0, lineNumber = 0;
    std::string previous;
    ForEachLine(*content, [&](std::string_view text) {
      ++lineNumber;
      std::string_view item = DictionaryItem(text);
      if (item.empty()) return true;
      ++words;
      if (!firstUnsorted && item < std::string_view(previous)) firstUnsorted = lineNumber;
      if (!firstLower) {
        for (char c : item) {
          if (std::islower(static_cast<unsigned char>(c))) {
            firstLower = lineNumber;
            break;
          }
        }
      }
      previous.assign(item);
      return true;
    });
    line += resolvePath(name) + ", " + std::to_string(words) + (words == 1 ? " word, " : " words, ");
    line += firstUnsorted ? "not sorted (line " + std::to_string(firstUnsorted) + ")" : "sorted";
    line += firstLower ? ", not upper case (line " + std::to_string(firstLower) + ")" : ", upper case";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace vorda
