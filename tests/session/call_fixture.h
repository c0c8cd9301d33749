#pragma once
// Whole calls on the fake platform: a working directory of its own with a
// configuration, the start-up's result for a caller, the configuration read
// and RunCall until it ends, and the caller's screen rebuilt from the bytes
// the caller received.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "platform/files.h"
#include "records/dates.h"
#include "records/letters.h"
#include "records/score_file.h"
#include "session/config.h"
#include "session/door.h"
#include "session/kit_texts.h"
#include "terminal/local_screen.h"
#include "terminal/ways_out.h"

namespace vorda::test {

struct Caller {
  bool remote = true;
  std::string graphics = "1";
  int minutes = 20;
  std::string userName = "Test Caller";
};

struct CallEnd {
  bool programExit = false;  // ended through the kit's LeaveDoor
  int code = -1;
  std::string sysop;  // what went to the sysop's stream before the kit started
};

// The configuration's lines, with the bundled word lists.
inline std::vector<std::string> ConfigLines() {
  return {"VORDA test",  "Night Owl BBS", "Ann",       "Lee", "",
          "1",           "0",             "0",         "1",   "ASCII.BLT",
          "COLOR.BLT",   "NO",            std::string(VORDA_SOURCE_DIR) + "/data/dict"};
}

// A week's letters without wildcards, so that a scripted game meets no
// wildcard prompt.
inline std::string PlainLettersFile() {
  std::array<std::string, 7> week;
  for (std::string& day : week)
    while (day.size() < size_t(kDayLettersLength)) day += "SHORTAPLENDIRCUB";
  for (std::string& day : week) day.resize(size_t(kDayLettersLength));
  return EncodeLettersFile(week);
}

class CallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("vorda-call-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    WriteConfig(ConfigLines());
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  static void Write(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string Read(const std::string& name) { return readWholeFile(name).value_or(""); }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

  static void WriteConfig(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    Write("VORDA.CFG", text);
  }

  // A fake machine for the caller; its calendar is the call's date.
  fake::FakePlatform& Machine(const Caller& caller, LocalDateTime when = {2026, 3, 4, 10, 0, 0}) {
    caller_ = caller;
    machine_ = std::make_unique<fake::FakePlatform>(caller.remote);
    machine_->calendar.value = when;
    return *machine_;
  }
  fake::FakePlatform& F() { return *machine_; }

  CallDates Dates() const { return ComputeCallDates(machine_->calendar.value); }

  // The score file and the letters of the call's week, with these players
  // in rows 3 onwards.
  void WriteWeek(const std::vector<PlayerRecord>& players) {
    const CallDates d = Dates();
    ScoreTable table = NewScoreTable(d.WeekStart, d.Today);
    for (size_t i = 0; i < players.size(); ++i) table.rows[3 + i] = players[i];
    Write("VORDA.ply", EncodeScoreTable(table));
    Write("VORDA.DAT", PlainLettersFile());
  }
  PlayerRecord Player(const std::string& name, int points, const std::string& flags) const {
    const CallDates d = Dates();
    PlayerRecord r = EmptyRecord(d.WeekStart, d.Today);
    r.Name = StoredName(name);
    r.Points = r.Score = points;
    r.DayFlags = flags;
    return r;
  }
  ScoreTable ReadTable() const {
    const CallDates d = Dates();
    return DecodeScoreTable(Read("VORDA.ply"), d.WeekStart, d.Today);
  }

  // Keys from the caller: on the line for a remote caller, else typed on
  // the local keyboard.
  void Keys(std::string_view keys) {
    if (caller_.remote)
      machine_->fakeLine.receive(keys);
    else
      machine_->console.type(keys);
  }

  CallEnd Run() {
    StartupResult start;
    start.session.userName = caller_.userName;
    start.session.commPort = caller_.remote ? "1" : "0";
    start.session.connectSpeed = caller_.remote ? "38400 BAUD,N,8,1" : "0 BAUD,N,8,1";
    start.session.graphics = caller_.graphics;
    start.session.minutesLeft = std::to_string(caller_.minutes);
    start.graphics = ReadGraphicsCode(start.session.graphics);
    start.dates = Dates();
    start.configPath = "VORDA.CFG";

    // As main does: a configuration that cannot be used goes to the sysop
    // and ends the program with 0 before any call starts.
    CallEnd end;
    std::string error;
    const std::optional<DoorConfig> config = readConfig(start.configPath, &error);
    if (!config) {
      end.code = 0;
      end.sysop = error + '\n';
      return end;
    }
    try {
      RunCall(machine_->platform, start, *config);
    } catch (const ProgramExit& exit) {
      end.programExit = true;
      end.code = exit.code;
    }
    return end;
  }

  // Every byte the caller received.
  std::string Sent() const { return machine_->fakeLine.written + machine_->fakeLine.pending; }

  // The caller's screen after the first `length` bytes the caller received.
  VideoBuffer CallerScreen(size_t length) const {
    VideoBuffer video;
    LocalScreen screen(video);
    screen.reset(23, true);
    screen.render(std::string_view(Sent()).substr(0, length));
    return video;
  }

  // The text at a row and column of a screen.
  static std::string At(const VideoBuffer& video, int row, int col, size_t length) {
    return video.rowText(row).substr(size_t(col - 1), length);
  }
  static std::string Trimmed(const VideoBuffer& video, int row) {
    std::string text = video.rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // The sysop's screen as last drawn.
  const VideoBuffer& SysopScreen() const { return machine_->console.lastPresented; }

  std::filesystem::path old_, dir_;
  Caller caller_;
  std::unique_ptr<fake::FakePlatform> machine_;
};

// The keys of a whole game that fills the grid: letters 1 and 2 go to the
// discard slots, letters 3 to 27 fill columns A to E, rows 1 to 5.  Each
// letter's keys start with "E", which answers a wildcard prompt and is
// ignored by the choice prompt when the letter is no wildcard.
inline std::string FullGameKeys() {
  std::string keys = "EDYEDY";
  for (char col : std::string("ABCDE"))
    for (char row : std::string("12345")) keys += std::string("EG") + col + row + "Y";
  return keys;
}

}  // namespace vorda::test
