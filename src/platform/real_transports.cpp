#include "platform/real_transports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/bound_at_load.h"
#include "platform/real_signals.h"

namespace vorda {

namespace {

const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISREG(mode)) return "a file";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISDIR(mode)) return "a directory";
  return "not a socket";
}

// One address to try: an IPv4 or IPv6 socket address and its length.
struct ConnectAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  static ConnectAddress ipv4(in_addr host, uint16_t port) {
    ConnectAddress a;
    auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    in->sin_addr = host;
    a.length = sizeof(sockaddr_in);
    return a;
  }
  static ConnectAddress ipv6(in6_addr host, uint16_t port) {
    ConnectAddress a;
    auto* in = reinterpret_cast<sockaddr_in6*>(&a.storage);
    in->sin6_family = AF_INET6;
    in->sin6_port = htons(port);
    in->sin6_addr = host;
    a.length = sizeof(sockaddr_in6);
    return a;
  }
  int family() const { return storage.ss_family; }
  const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// Waits for a non-blocking connect to finish; 0 or an errno value.
int finishConnect(int fd, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {signals::wakeFd(), POLLIN, 0}};
    int n = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, int(left.count()));
    if (signals::terminationRequested()) return EINTR;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ETIMEDOUT;
    if (fds[0].revents) {
      int err = 0;
      socklen_t len = sizeof err;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
      return err;
    }
  }
}

}  // namespace

bool validateStreamSocket(int fd, std::string& error) {
  const std::string name = "descriptor " + std::to_string(fd);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = "the caller's socket (" + name + ") is not open";
    return false;
  }
  if (!S_ISSOCK(st.st_mode)) {
    error = "the caller's socket (" + name + ") is " + kindOf(st.st_mode) + ", not a socket";
    return false;
  }
  int type = 0;
  socklen_t len = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) {
    error = "the caller's socket (" + name + ") is not a stream socket";
    return false;
  }
  return true;
}

namespace {

// The addresses "HOST:PORT" names, tried in this order; 0 with the reason
// in `error` when it names none.
size_t connectAddresses(std::string_view hostPort, ConnectAddress (&addresses)[2], std::string& error) {
  std::string host, port;
  if (!hostPort.empty() && hostPort.front() == '[') {
    size_t close = hostPort.find(']');
    if (close != std::string_view::npos && close + 1 < hostPort.size() && hostPort[close + 1] == ':') {
      host = hostPort.substr(1, close - 1);
      port = hostPort.substr(close + 2);
    }
  } else if (size_t colon = hostPort.rfind(':'); colon != std::string_view::npos) {
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
  }
  const std::string shown(hostPort);
  uint16_t portNumber = 0;
  if (!port.empty()) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535)
      portNumber = static_cast<uint16_t>(value);
  }
  if (host.empty() || portNumber == 0) {
    error = "cannot connect to \"" + shown + "\": give it as HOST:PORT";
    return 0;
  }
  // The BBS that connects back is on this machine, so the host is a numeric
  // address or "localhost", found without the system's name services (which
  // a static program could reach only by loading a second C library).
  size_t count = 0;
  if (sockaddr_in v4{}; ::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
    addresses[count++] = ConnectAddress::ipv4(v4.sin_addr, portNumber);
  } else if (sockaddr_in6 v6{}; ::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
    addresses[count++] = ConnectAddress::ipv6(v6.sin6_addr, portNumber);
  } else if (::strcasecmp(host.c_str(), "localhost") == 0) {
    in_addr loopback4{htonl(INADDR_LOOPBACK)};
    addresses[count++] = ConnectAddress::ipv4(loopback4, portNumber);
    addresses[count++] = ConnectAddress::ipv6(in6addr_loopback, portNumber);
  } else {
    error = "cannot connect to " + shown + ": \"" + host +
            "\" is not an address of this machine; give it as a number (127.0.0.1, [::1]) or as localhost";
  }
  return count;
}

}  // namespace

bool connectAddressWellFormed(std::string_view hostPort, std::string& error) {
  ConnectAddress addresses[2];
  return connectAddresses(hostPort, addresses, error) > 0;
}

bool unixSocketPathWellFormed(const std::string& path, std::string& error) {
  if (!path.empty() && path.size() < sizeof(sockaddr_un::sun_path)) return true;
  error = "cannot connect to the socket \"" + path + "\": the path is " + (path.empty() ? "empty" : "too long");
  return false;
}

int connectTcp(std::string_view hostPort, std::string& error, std::chrono::milliseconds timeout) {
  const std::string shown(hostPort);
  ConnectAddress addresses[2];
  const size_t count = connectAddresses(hostPort, addresses, error);
  if (count == 0) return -1;
  int err = ECONNREFUSED;
  int fd = -1;
  for (size_t i = 0; i < count; ++i) {
    const ConnectAddress& a = addresses[i];
    fd = ::socket(a.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      err = errno;
      continue;
    }
    if (::connect(fd, a.address(), a.length) == 0) err = 0;
    else err = errno == EINPROGRESS ? finishConnect(fd, timeout) : errno;
    if (err == 0) break;
    ::close(fd);
    fd = -1;
    if (err == EINTR) break;
  }
  if (fd < 0) {
    error = "cannot connect to " + shown + ": " + std::strerror(err);
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int connectUnix(const std::string& path, std::string& error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (!unixSocketPathWellFormed(path, error)) return -1;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return -1;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    error = "cannot connect to the socket " + path + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace vorda
