#include "platform/real_waiter.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>

#include "platform/bound_at_load.h"
#include "platform/real_signals.h"

namespace vorda {

bool RealWaiter::terminationRequested() { return signals::terminationRequested(); }

RealWaiter::Pending RealWaiter::pending() {
  Pending p;
  p.termination = signals::terminationRequested();
  p.lineByte = line_.charWaiting();
  p.lineSerial = realLine_ ? realLine_->readSerial() : 0;
  p.lineGone = realLine_ && realLine_->pollFd() < 0;
  p.consoleKey = console_.peekKey().has_value();
  p.consoleSerial = console_.readSerial();
  return p;
}

void RealWaiter::waitUntil(uint64_t untilTick) {
  ++waits_;
  Pending now = pending();
  if (now.any() && !(now == reported_)) {
    reported_ = now;
    return;
  }
  reported_ = now;

  while (clock_.read() < untilTick) {
    pollfd fds[3];
    int n = 0;
    int lineAt = -1, consoleAt = -1;
    if (realLine_ && realLine_->pollFd() >= 0) {
      lineAt = n;
      fds[n++] = {realLine_->pollFd(), realLine_->pollEvents(), 0};
    }
    if (console_.pollFd() >= 0) {
      consoleAt = n;
      fds[n++] = {console_.pollFd(), POLLIN, 0};
    }
    if (signals::wakeFd() >= 0 && !signals::terminationRequested()) fds[n++] = {signals::wakeFd(), POLLIN, 0};

    // Output the caller does not take ends the call at the stall limit,
    // whatever this wait is for.
    const std::optional<uint64_t> stallAt = realLine_ ? realLine_->stallDeadline() : std::nullopt;
    const uint64_t wakeTick = stallAt ? std::min(untilTick, *stallAt) : untilTick;
    int timeout = -1;
    if (wakeTick != kForever) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(clock_.timeOfTick(wakeTick) -
                                                               RealClock::Steady::now()).count();
      timeout = int(std::clamp<long long>(left, 0, INT_MAX));
    }
    const int consoleTimeout = console_.pollTimeoutMs();
    if (consoleTimeout >= 0 && (timeout < 0 || consoleTimeout < timeout)) timeout = consoleTimeout;

    const int ready = ::poll(fds, nfds_t(n), timeout);
    ++wakeups_;
    if (ready < 0 && errno != EINTR) return;

    bool news = signals::terminationRequested();
    if ((lineAt >= 0 && fds[lineAt].revents) || (stallAt && clock_.read() >= *stallAt))
      news = realLine_->pump() || news;
    if ((consoleAt >= 0 && fds[consoleAt].revents) || consoleTimeout >= 0) news = console_.pump() || news;
    if (ready < 0) news = true;  // another signal: let the door look around
    if (news) {
      reported_ = pending();
      return;
    }
  }
}

}  // namespace vorda
