#include "game/dictionary.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace vorda
