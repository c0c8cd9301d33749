#pragma once
// Helpers of the game tests: a temporary dictionary directory and grids
// written as five rows.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/scoring.h"

namespace vorda::test {

// A fresh directory with the letter files of a small dictionary, removed
// afterwards.  Every letter gets a file (empty when it has no words) unless
// the test leaves it out.
class DictionaryDir {
 public:
  explicit DictionaryDir(std::initializer_list<std::string_view> words = {},
                         std::string_view missingLetters = "") {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorda-game-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    std::map<char, std::vector<std::string>> byLetter;
    for (char l = 'A'; l <= 'Z'; ++l) {
      if (missingLetters.find(l) == std::string_view::npos) byLetter[l];
    }
    for (std::string_view w : words) {
      if (byLetter.count(w[0])) byLetter[w[0]].emplace_back(w);
    }
    for (auto& [letter, list] : byLetter) {
      std::sort(list.begin(), list.end());
      std::string content;
      for (const std::string& w : list) content += w + "\n";
      write(std::string(1, letter) + "1.dic", content);
    }
  }
  ~DictionaryDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  DictionaryDir(const DictionaryDir&) = delete;
  DictionaryDir& operator=(const DictionaryDir&) = delete;

  // The directory as a sysop configures it: DOS separators, "\" at the end.
  std::string configured() const {
    std::string dir = path_;
    std::replace(dir.begin(), dir.end(), '/', '\\');
    return dir + "\\";
  }
  const std::string& path() const { return path_; }
  void write(std::string_view name, std::string_view content) const {
    std::ofstream out(path_ + "/" + std::string(name), std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
  }
  void remove(std::string_view name) const { std::filesystem::remove(path_ + "/" + std::string(name)); }

 private:
  std::string path_;
};

// The grid of five rows read left to right (row 1 first).
inline GridCells GridOfRows(const std::array<std::string_view, 5>& rows) {
  GridCells grid{};
  for (int row = 1; row <= 5; ++row) {
    for (int column = 1; column <= 5; ++column) {
      grid[5 * (column - 1) + row] = std::string(1, rows[row - 1][column - 1]);
    }
  }
  return grid;
}

}  // namespace vorda::test
