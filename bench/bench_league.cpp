// The hub's merge of a full league: 50 boards of 75 players each, every
// board's packet waiting in the inbound.  Prints the time of the merge (the
// packets read, checked and merged, the standings written and attached for
// every board), the time a board takes to take those standings in and write
// its bulletins, and the peak memory each of them adds to the process.
//
//   build/bench/bench_league [--runs=N]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/league.h"
#include "records/league_spool.h"

namespace fs = std::filesystem;
using namespace vorda;

namespace {

constexpr int kBoards = 50, kPlayers = 75;

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

LeagueFile League(const fs::path& dir, FidoAddress self, bool hub) {
  LeagueFile f;
  f.name = "Bench League";
  f.address = self;
  f.boardName = hub ? "Hub" : "Board";
  f.hub = {2, 5020, 1};
  f.seed = "bench";
  f.outbound = (dir / "outb").string();
  f.inbound = (dir / "inb").string();
  f.senderCheck = false;
  f.asciiBulletinPath = (dir / "LEAGUE.ASC").string();
  f.colorBulletinPath = (dir / "LEAGUE.ANS").string();
  for (int b = 0; b < kBoards; ++b) f.members.push_back({{2, 5020, 100 + b}, "Board number " + std::to_string(b)});
  return f;
}

// Runs `work` in a child process; gives its wall time in ms and the peak
// resident memory it reached, in KB.
std::pair<double, long> Measure(const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    work();
    _exit(0);
  }
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return {ms, usage.ru_maxrss};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  const fs::path root = fs::temp_directory_path() / ("vorda-bench-league-" + std::to_string(getpid()));
  const CallDates now = ComputeCallDates({2025, 3, 11, 12, 0, 0});
  const long week = LeagueWeek(now.WeekStart);

  std::vector<double> mergeMs, takeMs;
  long mergeKb = 0, takeKb = 0, idleKb = 0;
  size_t standingsBytes = 0;
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(root);
    const fs::path hub = root / "hub", board = root / "board";
    for (const fs::path& d : {hub / "inb", board / "inb"}) fs::create_directories(d);
    const LeagueFile hubFile = League(hub, {2, 5020, 1}, true);
    const LeagueFile boardFile = League(board, {2, 5020, 100}, false);
    for (int b = 0; b < kBoards; ++b) {
      LeaguePacket p{"Bench League", week, {{2, 5020, 100 + b}, 1, {}}};
      for (int r = 0; r < kPlayers; ++r)
        p.result.rows.push_back({"Player " + std::to_string(r) + " of board " + std::to_string(b),
                                 int32_t((r * 37 + b * 11) % 1500), 1 + r % 7});
      Write(hub / "inb" / ("vlp-2-5020-" + std::to_string(100 + b) + "-1"), EncodeLeaguePacket(p));
    }
    idleKb = Measure([] {}).second;
    const auto [ms, kb] = Measure([&] { MergeLeaguePackets(hub.string(), hubFile, now, std::nullopt, [](std::string_view) {}); });
    mergeMs.push_back(ms);
    mergeKb = std::max(mergeKb, kb);
    const fs::path sent = hub / "league-out" / "vls-2-5020-100-1";
    standingsBytes = fs::file_size(sent);
    fs::copy_file(sent, board / "inb" / "vls-2-5020-100-1");
    const auto [ms2, kb2] = Measure([&] { TakeLeagueStandings(board.string(), boardFile, now, std::nullopt, [](std::string_view) {}); });
    takeMs.push_back(ms2);
    takeKb = std::max(takeKb, kb2);
    if (!fs::exists(board / "LEAGUE.ASC")) {
      std::fprintf(stderr, "bench_league: the board wrote no bulletin\n");
      return 1;
    }
  }
  fs::remove_all(root);
  std::printf("league of %d boards x %d players (%d runs, medians; memory: peak resident set above an idle child of %ld KB)\n",
              kBoards, kPlayers, runs, idleKb);
  std::printf("  hub merge (50 packets read, merged, standings written and attached for 50 boards): %.1f ms, +%ld KB\n",
              Median(mergeMs), mergeKb - idleKb);
  std::printf("  board taking the standings in (%zu bytes) and writing both bulletins: %.1f ms, +%ld KB\n",
              standingsBytes, Median(takeMs), takeKb - idleKb);
  return 0;
}
