#include "platform/real_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/real_signals.h"

namespace vorda {

namespace {

bool isSocket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Output gathered beyond this leaves at once, without waiting for flush().
constexpr size_t kOutputHighWater = 1 << 20;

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
    : rfd_(readFd), wfd_(writeFd), own_(own) {
  readIsSocket_ = isSocket(rfd_);
  writeIsSocket_ = wfd_ == rfd_ ? readIsSocket_ : isSocket(wfd_);
  if (rawTerminal && ::isatty(rfd_)) mode_.take(rfd_, makeRawMode);
  // A socket is read and written with MSG_DONTWAIT; anything else needs
  // O_NONBLOCK on the descriptor, put back at close().
  if (!readIsSocket_) setNonBlocking(rfd_, savedReadFlags_, readFlagsSlot_);
  if (!writeIsSocket_ && wfd_ != rfd_) setNonBlocking(wfd_, savedWriteFlags_, writeFlagsSlot_);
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

void StreamLine::send(std::string_view bytes) {
  if (closed_ || lost()) return;
  encode(bytes);
  if (out_.size() >= kOutputHighWater) flush();
}

void StreamLine::flush() { flushFor(stallLimit_); }

void StreamLine::flushFor(std::chrono::milliseconds limit) {
  if (out_.empty()) return;
  if (closed_ || lost()) {
    out_.clear();
    return;
  }
  using Steady = std::chrono::steady_clock;
  size_t off = 0;
  auto lastProgress = Steady::now();
  while (off < out_.size()) {
    ssize_t n = writeSome(out_.data() + off, out_.size() - off);
    ++writeCalls_;
    if (n > 0) {
      off += size_t(n);
      lastProgress = Steady::now();
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (lost()) break;
      continue;
    }
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      // The line takes no more for now: wait until it does, a termination
      // signal arrives, or it has taken nothing for too long.
      auto waited = Steady::now() - lastProgress;
      if (waited >= limit) {
        markLost();
        break;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - waited).count();
      pollfd fds[2] = {{wfd_, POLLOUT, 0}, {signals::wakeFd(), POLLIN, 0}};
      int nfds = fds[1].fd >= 0 && !signals::terminationRequested() ? 2 : 1;
      ::poll(fds, nfds, int(std::min<long long>(left, 1000)) + 1);
      if (lost()) break;
      continue;
    }
    markLost();  // EPIPE, EIO, ECONNRESET, EBADF: the caller is gone
    break;
  }
  out_.clear();
}

ssize_t StreamLine::writeSome(const char* buf, size_t size) {
  if (writeIsSocket_) return ::send(wfd_, buf, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return ::write(wfd_, buf, size);
}

ssize_t StreamLine::readSome(char* buf, size_t size) {
  if (readIsSocket_) return ::recv(rfd_, buf, size, MSG_DONTWAIT);
  return ::read(rfd_, buf, size);
}

short StreamLine::pollEvents() const { return inputSize() >= kInputCapacity ? 0 : POLLIN; }

bool StreamLine::pump() {
  if (closed_ || lost_) return false;
  if (head_ > 0 && head_ * 2 >= in_.size()) {
    in_.erase(0, head_);
    head_ = 0;
  }
  if (inputSize() >= kInputCapacity) {
    // Full: the caller is held back until the door reads; a hang-up still counts.
    pollfd p{rfd_, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      markLost();
      return true;
    }
    return false;
  }
  bool news = false;
  char buf[4096];
  while (inputSize() < kInputCapacity) {
    size_t want = std::min(sizeof buf, kInputCapacity - inputSize());
    ssize_t n = readSome(buf, want);
    if (n > 0) {
      size_t before = inputSize();
      receiveRaw(buf, size_t(n));
      news = news || inputSize() > before;
      if (size_t(n) < want) break;
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (signals::terminationRequested()) break;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    markLost();  // end of file, EIO after a hang-up, or another error
    news = true;
    break;
  }
  afterInput();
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
  if (inputSize() == 0) pump();
  return inputSize() > 0;
}

int StreamLine::readChar() {
  if (inputSize() == 0) pump();
  if (inputSize() == 0) return -1;
  ++readSerial_;
  return uint8_t(in_[head_++]);
}

void StreamLine::purge() {
  pump();
  in_.clear();
  head_ = 0;
  ++readSerial_;
}

bool StreamLine::carrierLost() {
  if (!lost()) pump();
  return lost();
}

void StreamLine::setDtr(bool high) {
  if (high || closed_) return;
  flush();
  if (writeIsSocket_) ::shutdown(wfd_, SHUT_RDWR);
  if (readIsSocket_ && rfd_ != wfd_) ::shutdown(rfd_, SHUT_RDWR);
  markLost();
}

void StreamLine::close() {
  if (closed_) return;
  flushFor(std::min(stallLimit_, std::chrono::milliseconds(5000)));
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
