#include "game/dictionary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/files.h"

namespace vorda {
namespace {

using test::DictionaryDir;

TEST(LookupInList, ReadsTheListFromItsStartAsTheGameDoes) {
  struct Case {
    const char* what;
    std::string content;
    const char* word;
    LookupResult expected;
  };
  const Case cases[] = {
      {"found", "ABLE\nSHOT\nSHOTS\nTALE\n", "SHOTS", LookupResult::Valid},
      {"a prefix sorts first", "ABLE\nSHOT\nSHOTS\n", "SHOT", LookupResult::Valid},
      {"a later entry refuses", "ABLE\nSHOTS\n", "SHOT", LookupResult::Refused},
      {"past the last entry", "ABLE\nBAKE\n", "ZEAL", LookupResult::NotFound},
      {"empty file", "", "ABLE", LookupResult::NotFound},
      {"CR LF line ends", "ABLE\r\nBAKE\r\nCAKE\r\n", "BAKE", LookupResult::Valid},
      {"CR line ends", "ABLE\rBAKE\r", "BAKE", LookupResult::Valid},
      {"last line without an end", "ABLE\nBAKE", "BAKE", LookupResult::Valid},
      {"blanks around the entry", "ABLE\n   BAKE  \t\n", "BAKE", LookupResult::Valid},
      {"blank lines are skipped", "\n\n  \nBAKE\n", "BAKE", LookupResult::Valid},
      {"the item ends at a comma", "BAKE, 12\n", "BAKE", LookupResult::Valid},
      {"text after a comma is no entry", "BAKE,CAKE\n", "CAKE", LookupResult::NotFound},
      {"lower case never matches", "bake\n", "BAKE", LookupResult::Refused},
      {"an unsorted list stops early", "ZERO\nABLE\n", "ABLE", LookupResult::Refused},
      {"bytes above 127 sort last", "\xC9TUDE\n", "ZEAL", LookupResult::Refused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupInList(c.content, c.word), c.expected) << c.what;
  }
}

TEST(DictionaryPrefix, HomeMeansBareNamesAndOtherDirectoriesGetABackslash) {
  const std::pair<const char*, const char*> cases[] = {
      {"HOME\\", ""},          {"HOME", ""},         {"", ""},
      {"DICT\\", "DICT\\"},    {"C:\\VORDA\\DICT", "C:\\VORDA\\DICT\\"},
      {"words/", "words/"},
  };
  for (auto [dir, prefix] : cases) EXPECT_EQ(DictionaryPrefix(dir), prefix) << dir;
  EXPECT_EQ(DictionaryFileName("HOME\\", 'S'), "S1.dic");
  EXPECT_EQ(DictionaryFileName("DICT", 'S'), "DICT\\S1.dic");
}

TEST(Dictionary, OpensLetterFilesWithoutRegardToCase) {
  DictionaryDir dir({}, "S");
  dir.write("s1.DIC", "SHOT\nSHOTS\n");
  Dictionary dictionary(dir.configured());
  Dictionary::Answer answer = dictionary.Lookup("SHOTS");
  EXPECT_FALSE(answer.fileMissing);
  EXPECT_EQ(answer.result, LookupResult::Valid);
}

TEST(Dictionary, AMissingFileMakesTheWordNotValidAndSaysWhichFile) {
  DictionaryDir dir({"ABLE"}, "Q");
  Dictionary dictionary(dir.configured());
  Dictionary::Answer answer = dictionary.Lookup("QUIET");
  EXPECT_TRUE(answer.fileMissing);
  EXPECT_EQ(answer.result, LookupResult::NotFound);
  EXPECT_EQ(answer.fileName, dir.configured() + "Q1.dic");
  EXPECT_NE(answer.error.find("Q1.dic"), std::string::npos);
  EXPECT_EQ(dictionary.Lookup("ABLE").result, LookupResult::Valid);
}

TEST(DictionaryReport, TellsCountSortingAndCasePerLetter) {
  DictionaryDir dir({"ABLE", "ACHE", "ACID"}, "Q");
  dir.write("B1.dic", "BAKE\r\nBAKED\r\n");
  dir.write("C1.dic", "CAKE\nCAB\n");
  dir.write("D1.dic", "DARE\ndart\n");
  std::vector<std::string> report = DictionaryReport(dir.configured());
  ASSERT_EQ(report.size(), 27u);
  EXPECT_EQ(report[0], "dictionary directory: " + dir.path() + "/");
  auto line = [&](char letter) { return report[1 + (letter - 'A')]; };
  EXPECT_EQ(line('A'), "dictionary A: " + dir.path() + "/A1.dic, 3 words, sorted, upper case");
  EXPECT_EQ(line('B'), "dictionary B: " + dir.path() + "/B1.dic, 2 words, sorted, upper case");
  EXPECT_EQ(line('C'), "dictionary C: " + dir.path() + "/C1.dic, 2 words, not sorted (line 2), upper case");
  EXPECT_EQ(line('D'), "dictionary D: " + dir.path() + "/D1.dic, 2 words, sorted, not upper case (line 2)");
  EXPECT_EQ(line('E'), "dictionary E: " + dir.path() + "/E1.dic, 0 words, sorted, upper case");
  EXPECT_EQ(line('Q').rfind("dictionary Q: cannot be read: ", 0), 0u) << line('Q');
}

// The bundled lists: every file there, sorted by byte, four- and
// five-letter words A to Z of its own letter, no duplicates, LF line ends.
TEST(BundledDictionary, IsSortedUpperCaseAndHoldsOnlyItsLettersWords) {
  const std::string dir = std::string(VORDA_SOURCE_DIR) + "/data/dict/";
  long total = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    SCOPED_TRACE(std::string(1, letter));
    std::optional<std::string> content = readWholeFile(dir + letter + "1.dic");
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->find('\r'), std::string::npos);
    std::string previous;
    for (const std::string& word : splitLines(*content)) {
      ASSERT_TRUE(word.size() == 4 || word.size() == 5) << word;
      EXPECT_EQ(word[0], letter) << word;
      for (char c : word) ASSERT_TRUE(c >= 'A' && c <= 'Z') << word;
      EXPECT_LT(previous, word);
      previous = word;
      ++total;
    }
  }
  EXPECT_GT(total, 5000);
  for (auto [word, letter] : {std::pair{"HOUSE", 'H'}, {"WORD", 'W'}, {"GAME", 'G'}}) {
    std::optional<std::string> content = readWholeFile(dir + letter + "1.dic");
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(LookupInList(*content, word), LookupResult::Valid) << word;
  }
}

// ---- The halving lookup against reading the list from its start ----------

// The lookup as the game first did it: the list read line by line from its
// start, stopping at the first entry that does not sort before the word.
LookupResult ReadFromStart(std::string_view content, std::string_view word) {
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = content.size();
    const int order = DictionaryItem(content.substr(pos, end - pos)).compare(word);
    if (order >= 0) return order == 0 ? LookupResult::Valid : LookupResult::Refused;
    pos = end;
    if (pos < content.size() && content[pos] == '\r') ++pos;
    if (pos < content.size() && content[pos] == '\n') ++pos;
  }
  return LookupResult::NotFound;
}

// Random sorted lists of words that all start with `initial`, written with
// every liberty of the format: mixed line ends, blanks around entries, text
// after a comma, blank lines, lower-case and accented entries at the end,
// sometimes no end to the last line.
class ListMaker {
 public:
  explicit ListMaker(uint32_t seed) : random_(seed) {}

  std::string word(char initial, int maxLength = 5) {
    std::string w(1, initial);
    const int length = pick(0, maxLength - 1);
    for (int i = 0; i < length; ++i) w += char('A' + pick(0, 4));
    return w;
  }

  std::string list(char initial, int words) {
    std::vector<std::string> entries;
    for (int i = 0; i < words; ++i) entries.push_back(word(initial));
    if (pick(0, 3) == 0) entries.push_back(std::string(1, char(initial | 0x20)) + "ower");
    if (pick(0, 3) == 0) entries.push_back("\xC9TUDE");
    std::sort(entries.begin(), entries.end());
    static const char* const ends[] = {"\n", "\r\n", "\r"};
    std::string content;
    for (const std::string& entry : entries) {
      if (pick(0, 20) == 0) content += std::string(size_t(pick(0, 2)), ' ') + ends[pick(0, 2)];
      content += std::string(size_t(pick(0, 8) == 0 ? pick(1, 3) : 0), pick(0, 1) ? ' ' : '\t');
      content += entry;
      if (pick(0, 10) == 0) content += "  ";
      if (pick(0, 15) == 0) content += ", a note";
      content += ends[pick(0, 2)];
    }
    if (!content.empty() && pick(0, 3) == 0) content.pop_back();
    return content;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::mt19937 random_;
};

TEST(LookupInList, AnswersAsReadingFromTheStartOnRandomLists) {
  ListMaker maker(12345);
  for (int round = 0; round < 60; ++round) {
    const int size = round < 10 ? maker.pick(0, 30) : maker.pick(200, 3000);
    const std::string content = maker.list('C', size);
    std::vector<std::string> words;
    for (int i = 0; i < 300; ++i) words.push_back(maker.word('C', 6));
    words.insert(words.end(), {"C", "CEEEEEE", "D", "B", "CAAA", "c", "\xC9TUDE", "\xFF"});
    for (const std::string& word : words)
      ASSERT_EQ(LookupInList(content, word), ReadFromStart(content, word))
          << "round " << round << ", word " << word << ", list of " << size;
  }
}

TEST(ValidateCandidates, ScoresRandomGridsAsReadingEachListFromTheStart) {
  ListMaker maker(777);
  DictionaryDir dir;
  std::map<char, std::string> lists;
  for (char letter = 'A'; letter <= 'E'; ++letter) {
    lists[letter] = maker.list(letter, letter == 'E' ? 0 : maker.pick(50, 2500));
    dir.write(std::string(1, letter) + "1.dic", lists[letter]);
  }
  int valid = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    GridCells grid{};
    for (int cell = 1; cell <= 25; ++cell) grid[size_t(cell)] = std::string(1, char('A' + maker.pick(0, 4)));
    CandidateWords halvingWords = BuildCandidates(grid), readingWords = halvingWords;
    CandidatePointList halvingPoints{}, readingPoints{};
    Dictionary dictionary(dir.configured());
    ValidateCandidates(halvingWords, halvingPoints,
                       [&](const std::string& w) { return dictionary.Lookup(w).result; });
    ValidateCandidates(readingWords, readingPoints,
                       [&](const std::string& w) { return ReadFromStart(lists[w[0]], w); });
    ASSERT_EQ(halvingPoints, readingPoints) << "round " << round;
    ASSERT_EQ(halvingWords, readingWords) << "round " << round;
    for (int16_t points : halvingPoints) {
      valid += points > 0;
      refused += points < 0;
    }
  }
  EXPECT_GT(valid, 100);  // the grids meet every answer
  EXPECT_GT(refused, 100);
}

// Words past a long list's last entry, a long one, where looks fall inside
// its line (a look that then finds the line's start must not move the
// range's start past its end).
TEST(LookupInList, AnswersPastALongLastEntry) {
  for (uint32_t seed = 0; seed < 10; ++seed) {
    ListMaker maker{seed};
    std::vector<std::string> entries;
    for (int i = maker.pick(100, 3000); i > 0; --i) entries.push_back(maker.word('T', 6));
    std::sort(entries.begin(), entries.end());
    std::string content;
    for (const std::string& entry : entries) content += entry + "\n";
    content += "TEEEEEE" + std::string(size_t(maker.pick(0, 3000)), 'E');
    if (maker.pick(0, 1)) content += "\n";
    for (const char* word : {"TZ", "TEEEEF", "U", "T\xFF"})
      ASSERT_EQ(LookupInList(content, word), ReadFromStart(content, word)) << word << ", seed " << seed;
  }
}

// Letter files many windows long, read a few pages a lookup, with the
// game's earlier lookups narrowing the later ones: lists of every liberty
// (few letters, so long runs of equal entries), and a list spread as
// English words are, the bundled words each followed by longer ones.
TEST(Dictionary, AnswersAsReadingFromTheStartInLargeListsOfAGame) {
  ListMaker maker(4242);
  std::vector<std::pair<std::string, std::vector<std::string>>> lists;
  for (int words : {4000, 20000, 60000}) {
    std::vector<std::string> lookups;
    for (int i = 0; i < 300; ++i) lookups.push_back(maker.word('C', 7));
    lists.emplace_back(maker.list('C', words), lookups);
  }
  std::vector<std::string> entries, lookups;
  const std::string bundled = std::string(VORDA_SOURCE_DIR) + "/data/dict/C1.dic";
  for (const std::string& word : splitLines(readWholeFile(bundled).value_or(""))) {
    entries.push_back(word);
    for (int i = 1; i < 60; ++i) entries.push_back(word + char('A' + i % 26) + char('A' + i / 26));
    lookups.insert(lookups.end(), {word, word + "B", word.substr(0, 3), word.substr(0, 3) + "ZZ"});
  }
  std::sort(entries.begin(), entries.end());
  std::string content;
  for (const std::string& entry : entries) content += entry + "\n";
  lists.emplace_back(content, lookups);
  for (const auto& [list, words] : lists) {
    SCOPED_TRACE("a list of " + std::to_string(list.size()) + " bytes");
    DictionaryDir dir;
    dir.write("C1.dic", list);
    Dictionary dictionary(dir.configured());
    for (const std::string& word : words) ASSERT_EQ(dictionary.Lookup(word).result, ReadFromStart(list, word)) << word;
  }
}

// A FIFO in a letter file's place is refused at once, never waited on.
TEST(Dictionary, ALetterFileThatIsNoPlainFileCannotBeRead) {
  DictionaryDir dir({}, "Q");
  ASSERT_EQ(mkfifo((dir.path() + "/Q1.dic").c_str(), 0644), 0);
  Dictionary::Answer answer = Dictionary(dir.configured()).Lookup("QUIET");
  EXPECT_TRUE(answer.fileMissing);
  EXPECT_EQ(answer.result, LookupResult::NotFound);
  EXPECT_NE(answer.error.find("Q1.dic: not a plain file"), std::string::npos) << answer.error;
}

}  // namespace
}  // namespace vorda
