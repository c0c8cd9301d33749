// What a door costs while it waits for the caller, and how fast it answers:
// the real clock, waiter and terminal kit over a real socketpair, with a
// caller thread on the other end.  For WaitKey and WaitValidKey it prints
// the CPU time, the wake-ups, and the time from a key's arrival to the
// wait's return; then the write() calls that one full screen takes.

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/real_clock.h"
#include "platform/real_console.h"
#include "platform/real_line.h"
#include "platform/real_signals.h"
#include "platform/real_waiter.h"
#include "session/kit_texts.h"
#include "terminal/terminal.h"

namespace {

using namespace vorda;
using Steady = std::chrono::steady_clock;

// Each long wait: 10 s, or --seconds=N; figures are scaled to 10 s.
double kWaitSeconds = 10.0;
constexpr int kLatencySamples = 50;

double threadCpuMs() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// The caller: sends a key when told to, noting the moment just before the
// write, and reads whatever the door sends so that the line never fills.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd), thread_([this] { run(); }) {}
  ~Caller() {
    stop_ = true;
    thread_.join();
  }

  // Sends `key` after `delay`; returns at once.
  void sendAfter(std::chrono::microseconds delay, char key) {
    key_ = key;
    due_ = (Steady::now() + delay).time_since_epoch().count();
  }
  Steady::time_point sentAt() const { return Steady::time_point(Steady::duration(sent_.load())); }

 private:
  void run() {
    char buf[65536];
    while (!stop_) {
      auto due = due_.load();
      if (due && Steady::now().time_since_epoch().count() >= due) {
        due_ = 0;
        sent_ = Steady::now().time_since_epoch().count();
        ssize_t ignored = ::write(fd_, &key_, 1);
        (void)ignored;
        continue;
      }
      pollfd p{fd_, POLLIN, 0};
      int timeout = 1;
      if (due) {
        auto left = Steady::time_point(Steady::duration(due)) - Steady::now();
        if (left > std::chrono::milliseconds(2)) timeout = 1;
        else timeout = 0;
      }
      if (::poll(&p, 1, timeout) > 0 && ::read(fd_, buf, sizeof buf) <= 0) return;
    }
  }

  int fd_;
  char key_ = 0;
  std::atomic<Steady::rep> due_{0};
  std::atomic<Steady::rep> sent_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct WaitFigures {
  double cpuMsPer10s = 0;
  double wakeupsPerSecond = 0;
  double latencyMs = 0;         // of the key that ended the long wait
  double medianLatencyMs = 0;   // over the short waits that follow
  double worstLatencyMs = 0;
};

template <typename Wait>
WaitFigures measure(Terminal& kit, RealWaiter& waiter, Caller& caller, char key, Wait wait) {
  WaitFigures f;
  // The long wait: the key comes at its end.
  caller.sendAfter(std::chrono::microseconds(int64_t(kWaitSeconds * 1e6)), key);
  const double cpu0 = threadCpuMs();
  const uint64_t wake0 = waiter.wakeups();
  wait(kit);
  const auto returned = Steady::now();
  const double cpu = threadCpuMs() - cpu0;
  const uint64_t wakeups = waiter.wakeups() - wake0;
  f.cpuMsPer10s = cpu * 10.0 / kWaitSeconds;
  f.wakeupsPerSecond = double(wakeups > 0 ? wakeups - 1 : 0) / kWaitSeconds;  // the key's own wake-up aside
  f.latencyMs = std::chrono::duration<double, std::milli>(returned - caller.sentAt()).count();

  std::vector<double> samples;
  for (int i = 0; i < kLatencySamples; ++i) {
    caller.sendAfter(std::chrono::milliseconds(5), key);
    wait(kit);
    samples.push_back(std::chrono::duration<double, std::milli>(Steady::now() - caller.sentAt()).count());
  }
  std::sort(samples.begin(), samples.end());
  f.medianLatencyMs = samples[samples.size() / 2];
  f.worstLatencyMs = samples.back();
  return f;
}

void print(const char* name, const WaitFigures& f) {
  std::printf("%-13s CPU            %8.3f ms per 10 s     goal: under 2 ms per 10 s\n", name, f.cpuMsPer10s);
  std::printf("%-13s wake-ups       %8.3f per second      goal: under 1 a second\n", "", f.wakeupsPerSecond);
  std::printf("%-13s key latency    %8.3f ms (median %.3f, worst %.3f of %d)   goal: under 0.1 ms\n", "",
              f.latencyMs, f.medianLatencyMs, f.worstLatencyMs, kLatencySamples);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--seconds=")) kWaitSeconds = std::max(1.0, std::atof(argv[i] + 10));
  signals::install(false);
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 1;

  RealClock clock;
  RealCalendar calendar;
  HeadlessConsole console(false, "/dev/null");
  StreamLine line(fds[0], fds[0], true);
  RealWaiter waiter(clock, console, line, &line);
  Platform platform{clock, calendar, console, line, waiter};
  Terminal kit(platform);
  // The settings a remote caller with an hour left gets from the door.
  DoorSession session;
  session.userName = "Bench Caller";
  session.commPort = "1";
  session.connectSpeed = "38400 BAUD,N,8,1";
  session.minutesLeft = "60";
  KitSettings settings = BuildKitSettings(session, ReadGraphicsCode(session.graphics), true);
  kit.StartTerminal(settings);

  Caller caller(fds[1]);
  std::printf("Waits of a remote door: real clock, real waiter and terminal kit over a socketpair.\n");
  std::printf("Each long wait lasts %.0f s (--seconds=N to change); CPU and wake-ups are given per 10 s.\n\n",
              kWaitSeconds);

  print("WaitKey", measure(kit, waiter, caller, 'k', [](Terminal& t) { t.WaitKey(); }));
  print("WaitValidKey", measure(kit, waiter, caller, 'b', [](Terminal& t) { t.WaitValidKey("ABC"); }));

  // One full screen of coloured text, then the flush a wait would make.
  kit.ClearScreen();
  kit.Flush();
  const uint64_t writes0 = line.writeCalls();
  std::string row;
  for (int i = 0; i < 19; ++i) row += "@X0" + std::string(1, "9ABCDEF"[i % 7]) + "Word";
  for (int r = 1; r <= 23; ++r) kit.PrintCoded(row, r, 1, PcColor::LightGray, PcColor::Black);
  kit.Flush();
  std::printf("\n%-13s write() calls  %8llu per screen       goal: 1 per screen\n", "Full screen",
              static_cast<unsigned long long>(line.writeCalls() - writes0));
  return 0;
}
