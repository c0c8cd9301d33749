#pragma once
// Helpers for the tests of the real platform: the caller's end of a
// connection, read and written from the test.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "platform/real_line.h"

namespace vorda::test {

// Everything the peer can read within `quiet` of the last byte.
inline std::string readAvailable(int fd, std::chrono::milliseconds quiet = std::chrono::milliseconds(100)) {
  std::string got;
  char buf[4096];
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(quiet.count())) <= 0) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  return got;
}

inline void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

// Lets the peer's bytes arrive in the line's buffer (a pseudo-terminal
// hands them on a moment later): pumps until the line has been quiet a while.
inline void settle(RealLine& line, std::chrono::milliseconds quiet = std::chrono::milliseconds(100)) {
  while (line.pollFd() >= 0 && line.pollEvents() != 0) {
    pollfd p{line.pollFd(), line.pollEvents(), 0};
    if (::poll(&p, 1, int(quiet.count())) <= 0) break;
    line.pump();
  }
}

// Sends from the door until the kernel holds all it will and output waits
// in the line's own queue (the peer reads nothing).  Returns what was sent.
inline std::string fillUntilOutputWaits(StreamLine& line) {
  std::string sent;
  for (int i = 0; line.outputWaiting() == 0; ++i) {
    std::string chunk(4096, char('a' + i % 26));
    line.send(chunk);
    line.flush();
    sent += chunk;
  }
  return sent;
}

// Two connected descriptors: `door` for the line, `peer` for the test.
struct Connection {
  int door = -1;
  int peer = -1;

  static Connection socketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
    return {fds[0], fds[1]};
  }
  // The door on the terminal side of a pseudo-terminal, as under BBS
  // software that runs doors on standard I/O; the peer is the master.
  static Connection pseudoTerminal() {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    return {slave, master};
  }

  void closePeer() {
    if (peer >= 0) ::close(peer);
    peer = -1;
  }
  ~Connection() {
    closePeer();
    if (door >= 0) ::close(door);
  }
  Connection(Connection&& o) noexcept : door(o.door), peer(o.peer) { o.door = o.peer = -1; }
  Connection& operator=(Connection&& o) noexcept {
    std::swap(door, o.door);
    std::swap(peer, o.peer);
    return *this;
  }
  Connection(int d, int p) : door(d), peer(p) {}
  Connection() = default;
};

}  // namespace vorda::test
