#include "game/dictionary.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "game/dictionary_spread.h"
#include "platform/files.h"
#include "platform/read_only_file.h"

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
// The bytes of a list held at a time: two pages, on the stack of a lookup.
constexpr size_t kWindowBytes = 8192;

// A list's bytes as a lookup reads them: a window of the list held in a
// buffer, filled again by `read` (which fills all it is asked for) where a
// look falls outside it.
template <typename Read>
class ListBytes {
 public:
  ListBytes(size_t size, char* buffer, size_t capacity, Read read)
      : size_(size), capacity_(capacity), buffer_(buffer), read_(read) {}

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  char operator[](size_t pos) {
    if (pos - start_ >= held_) Fill(pos > capacity_ / 2 ? pos - capacity_ / 2 : 0);  // centred on it
    return buffer_[pos - start_];
  }
  // Up to `length` bytes from `pos` as the window holds them (fewer where
  // the window ends, none when it does not hold `pos`).
  std::string_view Held(size_t pos, size_t length) const {
    if (pos - start_ >= held_) return {};
    return {buffer_ + (pos - start_), std::min(length, held_ - (pos - start_))};
  }
  // The part of the list in the window (empty before the first read).
  size_t heldFrom() const { return start_; }
  size_t heldTo() const { return start_ + held_; }
  // Makes the window hold [from, to) (to clipped to the list's end), which
  // fits in it.
  void Hold(size_t from, size_t to) {
    if (from < start_ || std::min(to, size_) > start_ + held_) Fill(from);
  }

 private:
  void Fill(size_t from) {
    if (from > size_ - std::min(size_, capacity_)) from = size_ - std::min(size_, capacity_);
    start_ = from;
    held_ = std::min(capacity_, size_ - from);
    read_(start_, buffer_, held_);
  }

  size_t size_, capacity_;
  char* buffer_;
  Read read_;
  size_t start_ = 0, held_ = 0;
};

// The start of the first line that begins at or after `pos` (the list's
// size when none does).  A line begins after LF, and after a CR that no LF
// follows.
template <typename Bytes>
size_t LineStartFrom(Bytes& bytes, size_t pos) {
  if (pos == 0) return 0;
  for (; pos < bytes.size(); ++pos) {
    const char before = bytes[pos - 1];
    if (before == '\n' || (before == '\r' && bytes[pos] != '\n')) return pos;
  }
  return bytes.size();
}

// How often each letter occurs in English text, in hundredths of a
// percent: a list's words are spread over its range about as their letters
// are.
constexpr uint16_t kLetterShare[26] = {820, 150, 280, 430, 1270, 220, 200, 610, 700, 15,  77,  400, 240,
                                       670, 750, 190, 10,  600, 630, 910,  280, 98,  240, 15,  200, 7};
// Each letter's share, and the shares of the letters before it, as parts
// of the whole.
struct LetterParts {
  double below[26], own[26];
};
constexpr LetterParts kLetterParts = [] {
  LetterParts parts{};
  double total = 0;
  for (uint16_t share : kLetterShare) total += share;
  double below = 0;
  for (int letter = 0; letter < 26; ++letter) {
    parts.below[letter] = below / total;
    parts.own[letter] = kLetterShare[letter] / total;
    below += kLetterShare[letter];
  }
  return parts;
}();

// The same for a second letter, by the initial before it: mostly as the
// initial's words in English spread (a little of each letter's share in
// English text kept, so that no letter takes none).
struct SecondLetterParts {
  double below[26][26], own[26][26];
};
constexpr SecondLetterParts kSecondLetterParts = [] {
  SecondLetterParts parts{};
  for (int initial = 0; initial < 26; ++initial) {
    double total = 0;
    for (uint16_t share : kSecondLetterShare[initial]) total += share;
    double below = 0;
    for (int letter = 0; letter < 26; ++letter) {
      const double own = total > 0 ? 0.95 * kSecondLetterShare[initial][letter] / total + 0.05 * kLetterParts.own[letter]
                                   : kLetterParts.own[letter];
      parts.below[initial][letter] = below;
      parts.own[initial][letter] = own;
      below += own;
    }
  }
  return parts;
}();

// An entry's first letters as a number from 0 to 1 that orders as the
// entries do (by character code; entries that differ only in characters
// other than letters may get the same number), for guessing where in a list
// an entry lies: each letter takes its share of the part of the range that
// the letters before it leave, as often as it follows them in English words
// (the end of the entry and characters before "A" take none at its start,
// those after "Z" none at its end).
double KeyOf(std::string_view item) {
  double key = 0, part = 1;
  for (size_t i = 0; i < 7 && i < item.size(); ++i) {
    const uint8_t c = uint8_t(item[i]);
    if (c < 'A') break;
    if (c > 'Z') return key + part;
    const int letter = c - 'A';
    if (i == 1) {  // the initial before it is a letter
      key += part * kSecondLetterParts.below[item[0] - 'A'][letter];
      part *= kSecondLetterParts.own[item[0] - 'A'][letter];
    } else {
      key += part * kLetterParts.below[letter];
      part *= kLetterParts.own[letter];
    }
  }
  return key;
}

// The entry of a line (as DictionaryItem takes it) against the word.
struct Item {
  bool empty = true;
  int order = 0;     // as the entry's text compared with the word
  double key = 0;    // KeyOf the entry
  ListMarks::Mark mark;  // where it is, and its text when that is short
};

// Lines this long or shorter are read from the window as they stand.
constexpr size_t kShortLine = 64;

// The entry of the line that begins at `start` in a list of `size` bytes,
// each read by `byte`; `next` is where the next line begins.  `keyed` asks
// for its key and mark too.
template <typename Byte>
Item ItemOfLine(Byte&& byte, size_t size, size_t start, std::string_view word, size_t& next, bool keyed) {
  size_t end = start;
  while (end < size && byte(end) != '\r' && byte(end) != '\n') ++end;
  next = end;
  if (next < size && byte(next) == '\r') ++next;
  if (next < size && byte(next) == '\n') ++next;
  size_t from = start;
  while (from < end && IsBlank(byte(from))) ++from;
  size_t to = from;
  while (to < end && byte(to) != ',') ++to;
  while (to > from && IsBlank(byte(to - 1))) --to;
  Item item;
  if (to == from) return item;
  item.empty = false;
  const size_t length = to - from;
  if (keyed) {
    ListMarks::Mark& mark = item.mark;
    mark.at = start;
    mark.next = next;
    for (size_t i = 0; i < length && i < sizeof mark.text; ++i) mark.text[i] = byte(from + i);
    mark.length = length <= sizeof mark.text ? uint8_t(length) : 0;
    item.key = KeyOf({mark.text, std::min<size_t>(length, 7)});
  }
  const size_t common = std::min(length, word.size());
  for (size_t i = 0; i < common; ++i) {
    const auto a = uint8_t(byte(from + i)), b = uint8_t(word[i]);  // by character code
    if (a != b) {
      item.order = a < b ? -1 : 1;
      return item;
    }
  }
  item.order = length < word.size() ? -1 : length > word.size() ? 1 : 0;
  return item;
}

// The same in a list's bytes: a short line held in the window with what
// ends it is read there as it stands, a longer one byte by byte (the window
// moving as it must).
template <typename Bytes>
Item ItemAt(Bytes& bytes, size_t start, std::string_view word, size_t& next, bool keyed = false) {
  const std::string_view held = bytes.Held(start, kShortLine);
  const size_t heldTo = start + held.size();
  auto line = [&held, start](size_t i) { return held[i - start]; };
  size_t end = start;
  while (end < heldTo && line(end) != '\r' && line(end) != '\n') ++end;
  if (end + 2 <= heldTo || (heldTo == bytes.size() && !held.empty())) {
    return ItemOfLine(line, heldTo, start, word, next, keyed);
  }
  return ItemOfLine([&bytes](size_t i) { return bytes[i]; }, bytes.size(), start, word, next, keyed);
}

LookupResult Answer(int order) { return order == 0 ? LookupResult::Valid : LookupResult::Refused; }

// The list is read as from its start: the answer is the first entry that
// does not sort before the word (blank lines hold none).  In a sorted list
// that entry is found by narrowing the range of lines it can be on, so a
// lookup reads a few lines of even a very large list, and as few windows of
// it as it can.  The range starts between the entries nearest the word that
// the game's earlier lookups in the list looked at (`marks`), or else is
// the whole list.  Each look is where the word's key places it between the
// entries that bound the range (at first, between its initial and "A" and
// its initial and "Z"), or at the edge of the window held when the range
// reaches past it there (a look that costs no read); once the range fits in
// a window it is halved there.  After three windows in a row that failed
// to halve the range the looks are at its middle, so a list spread unevenly
// still takes a number of steps that grows with the logarithm of its size.
template <typename Bytes>
LookupResult Search(Bytes& bytes, std::string_view word, ListMarks* marks = nullptr) {
  const size_t size = bytes.size();
  if (word.empty()) {  // the first line's entry, whatever it is, answers
    if (size == 0) return LookupResult::NotFound;
    size_t next = 0;
    return Answer(ItemAt(bytes, 0, word, next).empty ? 0 : 1);
  }
  // Every entry on a line that begins before `low` sorts before the word;
  // the answer is on a line that begins before `high`, or else `beyond`.
  // The entries there are about `lowKey` and `highKey`.
  size_t low = 0, high = size;
  LookupResult beyond = LookupResult::NotFound;
  const char first[2] = {word[0], 'A'}, last[2] = {word[0], 'Z' + 1};
  const double key = KeyOf(word);
  double lowKey = KeyOf({first, 2}), highKey = KeyOf({last, 2});
  const bool keyed = key >= lowKey && key < highKey;
  // The entries nearest the answer that earlier lookups looked at narrow
  // the range at once (and answer for the same word).  Only in a sorted
  // list, which a short one need not be.
  ListMarks::Mark lowMark, highMark;
  if (marks && size > kScanBytes) {
    for (uint8_t i = 0; i < marks->count; ++i) {
      const ListMarks::Mark& mark = marks->marks[i];
      const int order = std::string_view(mark.text, mark.length).compare(word);
      if (order == 0) return LookupResult::Valid;
      if (order < 0 && mark.next > low) {
        low = mark.next;
        lowKey = KeyOf({mark.text, std::min<size_t>(mark.length, 7)});
      } else if (order > 0 && mark.at < high) {
        high = mark.at;
        highKey = KeyOf({mark.text, std::min<size_t>(mark.length, 7)});
        beyond = LookupResult::Refused;
      }
    }
    if (low > high) {  // not sorted after all
      low = 0;
      high = size;
      beyond = LookupResult::NotFound;
      lowKey = KeyOf({first, 2});
      highKey = KeyOf({last, 2});
    }
  }
  // The look at the first entry from `middle` on: `low` moves past it when
  // it sorts before the word, `high` moves to it when it does not or there
  // is none before `high`.
  auto look = [&](size_t middle) {
    size_t at = LineStartFrom(bytes, middle), next = at;
    Item item;
    for (; at < high; at = next) {
      item = ItemAt(bytes, at, word, next, true);
      if (!item.empty) break;
    }
    if (at >= high) {  // only blank lines from the middle on
      high = middle;
    } else if (item.order < 0) {
      low = std::min(next, high);  // a line that reaches past a `high` set in it
      lowKey = item.key;
      lowMark = item.mark;
    } else {
      high = at;
      highKey = item.key;
      beyond = Answer(item.order);
      highMark = item.mark;
    }
  };
  // Room past a range for the line that begins at its end, and the part
  // of a window that a look at its edge needs.
  constexpr size_t kEdge = 64;
  const size_t capacity = bytes.capacity();
  int poor = keyed ? 0 : 3;  // windows in a row that failed to halve the range
  size_t spanAtRead = 0;     // the range's size when the last window was read
  while (high - low > kScanBytes) {
    const size_t span = high - low;
    if (span + kEdge <= capacity) {  // the rest fits in a window: halve it there
      bytes.Hold(low, high);  // a line reaching past the window is read as it must
      look(low + span / 2);
      continue;
    }
    // Where the word's key places it between the range's ends.
    auto guess = [&] {
      if (poor >= 3 || highKey <= lowKey) return low + span / 2;
      const double share = std::clamp((key - lowKey) / (highKey - lowKey), 0.0, 1.0);
      return std::min(high - 1, low + size_t(share * double(span)));
    };
    // Where the range reaches past the window held, a look at the window's
    // edge there costs no read and tells whether the answer is beyond it.
    const size_t heldFrom = bytes.heldFrom(), heldTo = bytes.heldTo();
    const bool before = low < heldFrom && heldFrom + kEdge < high;
    const bool after = heldTo < high && heldTo >= low + kEdge;
    if (before && (guess() < heldFrom || !after)) {
      look(heldFrom + 1);  // the window's first line, past the one it may begin inside
      continue;
    }
    if (after) {
      look(heldTo - kEdge);  // a line near the window's end
      continue;
    }
    // A new window, about the guess and inside the range; one that the
    // guess puts within a window of an end of the range reaches to it.
    if (spanAtRead) poor = span > spanAtRead / 2 ? poor + 1 : 0;
    const size_t middle = guess();
    size_t from = std::clamp(middle > capacity / 2 ? middle - capacity / 2 : 0, low, high + kEdge - capacity);
    if (middle < low + capacity) from = low;
    if (middle + capacity > high) from = high + kEdge - capacity;
    bytes.Hold(from, from + capacity);
    spanAtRead = span;
    look(middle);
  }
  LookupResult answer = beyond;
  for (size_t at = low, next = low; at < high; at = next) {
    const Item item = ItemAt(bytes, at, word, next);
    if (item.empty) continue;
    if (item.order >= 0) {
      highMark = ItemAt(bytes, at, word, next, true).mark;
      answer = Answer(item.order);
      break;
    }
  }
  if (marks && size > kScanBytes) {
    for (const ListMarks::Mark& mark : {lowMark, highMark}) {
      if (!mark.length) continue;
      marks->marks[marks->newest] = mark;
      marks->newest = uint8_t((marks->newest + 1) % marks->marks.size());
      marks->count = uint8_t(std::max<size_t>(marks->count, marks->newest ? marks->newest : marks->marks.size()));
    }
  }
  return answer;
}

}  // namespace

LookupResult LookupInList(std::string_view content, std::string_view word) {
  char window[kWindowBytes];
  auto copy = [content](size_t from, char* into, size_t length) { content.copy(into, length, from); };
  ListBytes<decltype(copy)> bytes(content.size(), window, sizeof window, copy);
  return Search(bytes, word);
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
    file.content = ReadOnlyFile::open(file.name, &file.error);
  }
  answer.fileName = file.name;
  if (file.content) {
    // A failed read leaves blank lines (no entries) in its place; the file
    // then counts as one that cannot be read.
    std::string readError;
    auto read = [&](size_t from, char* into, size_t length) {
      std::optional<size_t> got;
      if (readError.empty()) got = file.content->readAt(from, into, length, &readError);
      const size_t filled = got ? *got : 0;  // a file cut short since it was opened ends in blank lines
      std::fill(into + filled, into + length, '\n');
    };
    char window[kWindowBytes];
    ListBytes<decltype(read)> bytes(file.content->size(), window, sizeof window, read);
    answer.result = Search(bytes, word, &file.marks);
    if (readError.empty()) return answer;
    file.content.reset();
    file.error = absolutePath(file.name) + ": " + readError;
    answer.result = LookupResult::NotFound;
  }
  answer.fileMissing = true;
  answer.error = file.error;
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
