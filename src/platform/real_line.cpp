#include "platform/real_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/bound_at_load.h"
#include "platform/real_signals.h"

namespace vorda {

namespace {

bool isSocket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

using Steady = std::chrono::steady_clock;

// A line without the platform's clock counts ticks on the monotonic clock.
uint64_t steadyTicks() {
  const auto since = Steady::now().time_since_epoch();
  return uint64_t(std::chrono::duration<double>(since).count() * Clock::kTicksPerSecond);
}

uint64_t ticksOf(std::chrono::milliseconds limit) {
  const double ticks = std::ceil(double(limit.count()) * Clock::kTicksPerSecond / 1000.0);
  return std::max<uint64_t>(1, uint64_t(ticks));
}

std::chrono::milliseconds durationOf(uint64_t ticks) {
  return std::chrono::milliseconds(int64_t(std::ceil(double(ticks) * 1000.0 / Clock::kTicksPerSecond)));
}

constexpr std::chrono::milliseconds kStallLimit{60000};
// How long a read that found the descriptor empty stands for the door's own
// looks at the line: about one pass of the door between two waits.
constexpr std::chrono::microseconds kDrainedHolds{1000};
// The most that closing or hanging up waits for the last output to leave.
constexpr std::chrono::milliseconds kLastOutputWait{5000};

}  // namespace

// ---- TerminalMode -----------------------------------------------------------

bool TerminalMode::take(int fd, void (*change)(termios&)) {
  restore();
  termios mode{};
  if (::tcgetattr(fd, &mode) != 0) return false;
  saved_ = mode;
  change(mode);
  if (::tcsetattr(fd, TCSANOW, &mode) != 0) return false;
  fd_ = fd;
  slot_ = signals::rememberTerminal(fd, saved_);
  return true;
}

void TerminalMode::restore() {
  if (fd_ < 0) return;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  signals::forget(slot_);
  slot_ = -1;
  fd_ = -1;
}

void makeRawMode(termios& m) {
  m.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  m.c_oflag &= ~tcflag_t(OPOST);
  m.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  m.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  m.c_cflag |= CS8;
  m.c_cc[VMIN] = 1;
  m.c_cc[VTIME] = 0;
}

// ---- StreamLine -------------------------------------------------------------

StreamLine::StreamLine(int readFd, int writeFd, bool own, bool rawTerminal)
    : rfd_(readFd), wfd_(writeFd), own_(own), stallTicks_(ticksOf(kStallLimit)) {
  readIsSocket_ = isSocket(rfd_);
  writeIsSocket_ = wfd_ == rfd_ ? readIsSocket_ : isSocket(wfd_);
  if (rawTerminal && ::isatty(rfd_)) mode_.take(rfd_, makeRawMode);
  // A socket is read and written with MSG_DONTWAIT; anything else needs
  // O_NONBLOCK on the descriptor, put back at close().
  if (!readIsSocket_) setNonBlocking(rfd_, savedReadFlags_, readFlagsSlot_);
  if (!writeIsSocket_ && wfd_ != rfd_) setNonBlocking(wfd_, savedWriteFlags_, writeFlagsSlot_);
  // The queue mostly holds what the kit copies: a screen's own bytes are
  // held where they stand (sendHeld).  It starts with room for that.
  out_.reserve(kCopiedRoom);
}

StreamLine::~StreamLine() { StreamLine::close(); }

void StreamLine::setNonBlocking(int fd, int& savedFlags, int& slot) {
  // Only what we change is put back: standard input and output often share
  // one open file, whose flags were then already changed through the other.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK)) return;
  savedFlags = flags;
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  slot = signals::rememberFlags(fd, flags);
}

bool StreamLine::lost() const { return lost_ || signals::terminationRequested(); }

void StreamLine::markLost() {
  lost_ = true;
  out_.clear();
  outHead_ = 0;
  dropHeld();
}

uint64_t StreamLine::now() const { return clock_ ? clock_->read() : steadyTicks(); }

void StreamLine::setStallLimit(std::chrono::milliseconds limit) { stallTicks_ = ticksOf(limit); }

std::optional<uint64_t> StreamLine::stallDeadline() const {
  if (!outputPending() || lost_ || closed_) return std::nullopt;
  return stallFrom_ + stallTicks_;
}

bool StreamLine::stalled() {
  if (!outputPending() || now() < stallFrom_ + stallTicks_) return false;
  markLost();
  return true;
}

void StreamLine::queueRaw(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!outputPending()) stallFrom_ = now();
  // A line that copies whole screens (one that changes them on the way)
  // has room for a screen made at once: a queue grown to it by doubling
  // leaves each smaller buffer behind as a hole in the heap.
  if (out_.size() + bytes.size() > out_.capacity() && out_.capacity() < kScreenRoom && !sendsAsGiven())
    out_.reserve(kScreenRoom);
  if (outHead_ > 0 && outHead_ * 2 >= out_.size()) {
    out_.erase(0, outHead_);
    for (size_t i = 0; i < helds_; ++i) held_[i].at -= std::min(held_[i].at, outHead_);
    outHead_ = 0;
  }
  out_.append(bytes);
}

void StreamLine::sendHeld(std::string_view bytes) {
  if (!sendsAsGiven() || outputWaiting() + bytes.size() >= kOutputBound) {
    send(bytes);
    return;
  }
  if (closed_ || lost() || bytes.empty()) return;
  if (!outputPending()) stallFrom_ = now();
  // Bytes that follow the last held ones where they stand, with nothing
  // queued after those, are held with them: a screen made piece by piece
  // in one buffer leaves from there whole.
  if (helds_ > 0) {
    Held& last = held_[helds_ - 1];
    if (bytes.data() == last.bytes.data() + last.bytes.size() && out_.size() == last.at) {
      last.bytes = std::string_view(last.bytes.data(), last.bytes.size() + bytes.size());
      heldBytes_ += bytes.size();
      return;
    }
  }
  if (helds_ == kMostHeld) releaseHeld();
  held_[helds_++] = {bytes, out_.size()};
  heldBytes_ += bytes.size();
}

void StreamLine::releaseHeld() {
  // From the last on, so that each one's place in the queue still stands.
  for (size_t i = helds_; i-- > 0;) out_.insert(held_[i].at, held_[i].bytes.data(), held_[i].bytes.size());
  dropHeld();
}

void StreamLine::releaseHeldIn(std::string_view buffer) {
  for (size_t i = 0; i < helds_; ++i) {
    const std::string_view held = held_[i].bytes;
    if (held.data() < buffer.data() + buffer.size() && buffer.data() < held.data() + held.size()) {
      releaseHeld();
      return;
    }
  }
}

void StreamLine::send(std::string_view bytes) {
  if (closed_ || lost()) return;
  encode(bytes);
  if (!outputFull()) return;
  // The caller takes less than the door sends: wait for room, as long as
  // the stall limit allows.
  writeWaiting();
  if (outputFull() && !lost()) drainBelow(kOutputBound, std::nullopt);
}

void StreamLine::flush() {
  if (closed_ || lost()) {
    out_.clear();
    outHead_ = 0;
    dropHeld();
    return;
  }
  writeWaiting();
  stalled();
}

void StreamLine::writeHeld() {
  // The queue's bytes before each held piece, the piece, and the rest.
  iovec parts[2 * kMostHeld + 1];
  size_t count = 0, from = outHead_;
  for (size_t i = 0; i < helds_; ++i) {
    if (held_[i].at > from) parts[count++] = {out_.data() + from, held_[i].at - from};
    parts[count++] = {const_cast<char*>(held_[i].bytes.data()), held_[i].bytes.size()};
    from = std::max(from, held_[i].at);
  }
  if (out_.size() > from) parts[count++] = {out_.data() + from, out_.size() - from};
  ssize_t n;
  if (writeIsSocket_) {
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    n = ::sendmsg(wfd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  } else {
    n = ::writev(wfd_, parts, int(count));
  }
  ++writeCalls_;
  const int err = errno;
  if (n > 0 && size_t(n) == outputWaiting()) {
    out_.clear();
    outHead_ = 0;
    dropHeld();
    return;
  }
  // What did not leave waits in the queue, in order.
  if (n > 0) stallFrom_ = now();
  releaseHeld();
  if (n > 0) outHead_ += size_t(n);
  errno = err;
  if (n < 0 && err != EINTR && err != EAGAIN && err != EWOULDBLOCK) markLost();
}

void StreamLine::writeWaiting() {
  if (helds_ > 0 && !lost_) writeHeld();
  while (outputPending() && !lost_) {
    const ssize_t n = writeSome(out_.data() + outHead_, outputWaiting());
    ++writeCalls_;
    if (n > 0) {
      outHead_ += size_t(n);
      // The count only matters while output waits: a write that takes all
      // of it needs no clock.
      if (outputPending()) stallFrom_ = now();
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (signals::terminationRequested()) return;
      continue;
    }
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return;  // the line takes no more for now
    markLost();  // EPIPE, EIO, ECONNRESET, EBADF: the caller is gone
  }
  if (!outputPending()) {
    out_.clear();
    outHead_ = 0;
  }
}

void StreamLine::drain(std::chrono::milliseconds most) {
  if (closed_ || lost()) return;
  drainBelow(1, Steady::now() + most);
}

void StreamLine::drainBelow(size_t below, std::optional<Steady::time_point> until) {
  // The stall limit is counted on the line's clock, and on the monotonic
  // clock as well, so that a clock that does not move (in tests) never
  // holds the door here for good.
  const auto limit = durationOf(stallTicks_);
  size_t waiting = outputWaiting();
  auto progress = Steady::now();
  for (;;) {
    writeWaiting();
    if (outputWaiting() < below || lost() || stalled()) return;
    const auto t = Steady::now();
    if (outputWaiting() < waiting) {
      waiting = outputWaiting();
      progress = t;
    }
    if (t - progress >= limit) {
      markLost();
      return;
    }
    if (until && t >= *until) return;
    auto wake = progress + limit;
    if (until) wake = std::min(wake, *until);
    const uint64_t stallAt = stallFrom_ + stallTicks_, tick = now();
    if (stallAt > tick) wake = std::min(wake, t + durationOf(stallAt - tick));
    const long long ms = std::chrono::ceil<std::chrono::milliseconds>(wake - t).count();
    pollfd fds[2] = {{wfd_, POLLOUT, 0}, {signals::wakeFd(), POLLIN, 0}};
    const int nfds = fds[1].fd >= 0 && !signals::terminationRequested() ? 2 : 1;
    if (::poll(fds, nfds_t(nfds), int(std::clamp<long long>(ms, 1, 1000))) > 0 &&
        (fds[0].revents & (POLLERR | POLLNVAL))) {
      markLost();
      return;
    }
  }
}

ssize_t StreamLine::writeSome(const char* buf, size_t size) {
  if (writeIsSocket_) return ::send(wfd_, buf, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return ::write(wfd_, buf, size);
}

ssize_t StreamLine::readSome(char* buf, size_t size) {
  if (readIsSocket_) return ::recv(rfd_, buf, size, MSG_DONTWAIT);
  return ::read(rfd_, buf, size);
}

short StreamLine::pollEvents() const {
  short events = inputSize() >= kInputCapacity || outputFull() ? 0 : POLLIN;
  if (outputPending()) events |= POLLOUT;
  return events;
}

bool StreamLine::pump() {
  drained_ = false;
  waiterReads_ = true;
  const bool news = readWaiting(true);
  waiterReads_ = false;
  return news;
}

void StreamLine::markDrained() {
  drained_ = true;
  drainedByWaiter_ = waiterReads_;
  drainedAt_ = Steady::now();
}

bool StreamLine::heldByLastRead() const {
  return drained_ && Steady::now() - drainedAt_ <= kDrainedHolds;
}

void StreamLine::refill() {
  if (!heldByLastRead()) readWaiting(false);
}

bool StreamLine::readWaiting(bool writeFirst) {
  if (closed_ || lost_) return false;
  if (writeFirst) writeWaiting();
  if (lost_ || stalled()) return true;
  if (head_ > 0 && head_ * 2 >= in_.size()) {
    in_.erase(0, head_);
    head_ = 0;
  }
  if (inputSize() >= kInputCapacity || outputFull()) {
    // Full: the caller is held back until the door reads, or until the
    // caller reads what waits for it; a hang-up still counts.
    pollfd p{rfd_, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      markLost();
      return true;
    }
    return false;
  }
  bool news = false;
  // Small: this frame is on the stack under every wait for a key, and a
  // caller's keys come a few bytes at a time (more only loop again).
  char buf[512];
  while (inputSize() < kInputCapacity && !outputFull()) {
    size_t want = std::min(sizeof buf, kInputCapacity - inputSize());
    ssize_t n = readSome(buf, want);
    if (n > 0) {
      size_t before = inputSize();
      receiveRaw(buf, size_t(n));
      news = news || inputSize() > before;
      // Answers the input asked for leave as they come, and count
      // against the output's bound.
      afterInput();
      if (lost_) return true;
      if (size_t(n) < want) {
        // The waiter's read, right after poll() found the line ready,
        // took all that had come: what comes after it makes the line
        // ready again.
        if (waiterReads_) markDrained();
        break;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (signals::terminationRequested()) break;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      markDrained();
      break;
    }
    markLost();  // end of file, EIO after a hang-up, or another error
    news = true;
    break;
  }
  return news;
}

void StreamLine::deliver(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    char c = data[i];
    if (afterCr_ && (c == '\n' || c == '\0')) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    in_.push_back(c == '\n' ? '\r' : c);
  }
}

bool StreamLine::charWaiting() {
  if (inputSize() == 0) refill();
  return inputSize() > 0;
}

int StreamLine::readChar() {
  if (inputSize() == 0) refill();
  if (inputSize() == 0) return -1;
  ++readSerial_;
  return uint8_t(in_[head_++]);
}

void StreamLine::purge() {
  refill();
  in_.clear();
  head_ = 0;
  ++readSerial_;
}

// A question only: nothing is read into the line's buffer and nothing is
// written.  Right after the waiter's own read the answer stands as that read
// left it (a hang-up that comes meanwhile wakes the next wait at once);
// otherwise the descriptor is looked at without taking a byte.
bool StreamLine::carrierLost() {
  if (lost()) return true;
  if (closed_ || stalled()) return lost();
  if (drainedByWaiter_ && heldByLastRead()) return false;
  pollfd p{rfd_, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    markLost();
  } else if (p.revents & POLLIN) {
    // A socket whose peer has shut its side down reads as ready with no
    // byte to take: end of file, seen without taking anything.
    char c;
    if (readIsSocket_ && ::recv(rfd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
      markLost();
    else
      drained_ = false;  // bytes wait: the door's next look for a key takes them
  }
  return lost();
}

void StreamLine::setDtr(bool high) {
  if (high || closed_) return;
  drain(kLastOutputWait);
  if (writeIsSocket_) ::shutdown(wfd_, SHUT_RDWR);
  if (readIsSocket_ && rfd_ != wfd_) ::shutdown(rfd_, SHUT_RDWR);
  markLost();
}

void StreamLine::close() {
  if (closed_) return;
  drain(kLastOutputWait);
  out_.clear();
  outHead_ = 0;
  dropHeld();
  closed_ = true;
  mode_.restore();
  if (savedWriteFlags_ >= 0) ::fcntl(wfd_, F_SETFL, savedWriteFlags_);
  if (savedReadFlags_ >= 0) ::fcntl(rfd_, F_SETFL, savedReadFlags_);
  signals::forget(readFlagsSlot_);
  signals::forget(writeFlagsSlot_);
  readFlagsSlot_ = writeFlagsSlot_ = -1;
  if (own_) {
    ::close(rfd_);
    if (wfd_ != rfd_) ::close(wfd_);
  }
}

int StreamLine::pollFd() const { return closed_ || lost() ? -1 : rfd_; }

}  // namespace vorda
