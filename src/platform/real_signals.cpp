#include "platform/real_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vorda::signals {

namespace {

std::atomic<bool> gTermination{false};
std::atomic<bool> gWatchdog{true};
bool gInstalled = false;
// Readable once a termination signal has come: one descriptor, a counter
// the handler adds to.
int gWake = -1;

// Everything a signal handler may touch is plain data in fixed slots.
struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 in use
  int fd = -1;
  bool hasMode = false;
  termios mode{};
  bool hasFlags = false;
  int flags = 0;
  char reset[64] = {};
  size_t resetLen = 0;
};
Slot gSlots[8];

void restoreAll() {
  for (Slot& s : gSlots) {
    if (s.state.load() != 2) continue;
    if (s.resetLen) {
      ssize_t ignored = ::write(s.fd, s.reset, s.resetLen);
      (void)ignored;
    }
    if (s.hasMode) ::tcsetattr(s.fd, TCSANOW, &s.mode);
    if (s.hasFlags) ::fcntl(s.fd, F_SETFL, s.flags);
  }
}

void onTermination(int) {
  int saved = errno;
  bool first = !gTermination.exchange(true);
  if (gWake >= 0) {
    const uint64_t one = 1;
    ssize_t ignored = ::write(gWake, &one, sizeof one);
    (void)ignored;
  }
  if (first && gWatchdog.load()) {
    itimerval t{};
    t.it_value.tv_sec = 2;
    ::setitimer(ITIMER_REAL, &t, nullptr);
  }
  errno = saved;
}

// The door did not finish in time after a termination signal.
void onWatchdog(int) {
  restoreAll();
  ::_exit(0);
}

void onFatal(int sig) {
  restoreAll();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void handle(int sig, void (*fn)(int)) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR and sees the flag
  ::sigaction(sig, &sa, nullptr);
}

int claim() {
  for (int i = 0; i < int(std::size(gSlots)); ++i) {
    int expected = 0;
    if (gSlots[i].state.compare_exchange_strong(expected, 1)) {
      Slot& s = gSlots[i];
      s.hasMode = s.hasFlags = false;
      s.resetLen = 0;
      return i;
    }
  }
  return -1;
}

}  // namespace

void install(bool watchdog) {
  gWatchdog = watchdog;
  if (gInstalled) return;
  gInstalled = true;
  gWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  handle(SIGTERM, onTermination);
  handle(SIGHUP, onTermination);
  handle(SIGALRM, onWatchdog);
  for (int sig : {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) handle(sig, onFatal);
  ::signal(SIGPIPE, SIG_IGN);
}

void installOnce() {
  if (!gInstalled) install(true);
}

bool terminationRequested() { return gTermination.load(); }

int wakeFd() { return gWake; }

int rememberTerminal(int fd, const termios& mode, std::string_view resetBytes) {
  int i = claim();
  if (i < 0) return -1;
  Slot& s = gSlots[i];
  s.fd = fd;
  s.mode = mode;
  s.hasMode = true;
  // No reset bytes is an empty view whose data() may be null: copy nothing then.
  s.resetLen = std::min(resetBytes.size(), sizeof s.reset);
  if (s.resetLen) std::memcpy(s.reset, resetBytes.data(), s.resetLen);
  s.state = 2;
  return i;
}

int rememberFlags(int fd, int flags) {
  int i = claim();
  if (i < 0) return -1;
  Slot& s = gSlots[i];
  s.fd = fd;
  s.flags = flags;
  s.hasFlags = true;
  s.state = 2;
  return i;
}

void forget(int slot) {
  if (slot >= 0 && slot < int(std::size(gSlots))) gSlots[slot].state = 0;
}

void resetForTesting() {
  itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  gTermination = false;
  uint64_t count = 0;
  if (gWake >= 0)
    while (::read(gWake, &count, sizeof count) > 0) {
    }
}

void simulateTermination() { onTermination(SIGTERM); }

}  // namespace vorda::signals
