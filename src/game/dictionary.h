#pragma once
// The dictionary: one plain-text file per initial letter ("A1.dic" ..
// "Z1.dic") in the configured dictionary directory, one upper-case word per
// line, sorted by character code.  A lookup answers as reading the letter's
// list from its start and stopping at the first entry that does not sort
// before the word, but finds that entry by narrowing the range of lines it
// can be on, reading a window of the file (two pages) at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_only_file.h"

namespace vorda {

enum class LookupResult {
  Valid,     // the word is in the list
  Refused,   // an entry that sorts after the word came first
  NotFound,  // the end of the list came first
};

// The entry a line holds: leading blanks skipped, ending at the line end or
// at a comma, blanks at its end removed.
std::string_view DictionaryItem(std::string_view line);

// Looks a word up in a list's content.  Lines end in LF, CR LF or CR.
// Comparison is by character code, so lower-case entries never match.  The
// answer is that of reading the list from its start: Valid at an equal
// entry, Refused at a later one, NotFound at the end.  It takes a number of
// steps that grows with the logarithm of the list's size, and holds for a
// list sorted as the format asks (a short list is read line by line, so
// holds whatever its order).  It looks at the content as the dictionary
// looks at a file, through a window of a few pages.
LookupResult LookupInList(std::string_view content, std::string_view word);

// Entries of a list that a game's lookups looked at, where the answer to
// a later lookup in it lies before or after: where each one's line begins
// and where the next begins, and its text (entries of up to 8 characters).
struct ListMarks {
  struct Mark {
    size_t at = 0, next = 0;
    uint8_t length = 0;
    char text[8] = {};
  };
  std::array<Mark, 8> marks{};
  uint8_t count = 0, newest = 0;
};

// The text that the letter files' names start with: the configured
// directory with a "\" at its end, or nothing for "HOME" (the working
// directory, where the files are opened by their bare names).
std::string DictionaryPrefix(std::string_view dictionaryDir);

// The DOS-style name of the file for words starting with `initial`.
std::string DictionaryFileName(std::string_view dictionaryDir, char initial);

// The lookups of one game's checking.  Each letter's file is opened the
// first time a word of that letter is looked up and kept open until the
// object goes; a lookup reads the few pages of it that it needs.
class Dictionary {
 public:
  explicit Dictionary(std::string_view dictionaryDir);

  struct Answer {
    LookupResult result = LookupResult::NotFound;
    // Set when the letter's file could not be read: the word is not valid.
    bool fileMissing = false;
    std::string fileName;  // the file's name as the door opened it
    std::string error;     // why it could not be read
  };
  Answer Lookup(std::string_view word);

 private:
  struct LetterFile {
    bool loaded = false;
    std::optional<ReadOnlyFile> content;
    ListMarks marks;
    std::string name;
    std::string error;
  };
  std::string prefix_;
  // By initial, made when the first word of that initial is looked up (a
  // table of 256 whole entries would take 24 KB of the door's stack).
  std::array<std::unique_ptr<LetterFile>, 256> files_{};
};

// For the door's installation check: one "name: value" line per letter,
// telling the file, its word count and whether it is sorted and in upper
// case (or why it cannot be read).
std::vector<std::string> DictionaryReport(std::string_view dictionaryDir);

}  // namespace vorda
