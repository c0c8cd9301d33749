#pragma once
// Getting hold of the caller: the descriptors that BBS software hands a
// door, or connects it to.

#include <chrono>
#include <string>
#include <string_view>

namespace vorda {

// True when `fd` is open and a stream socket; otherwise false with the
// reason in `error` (BBS software writes contradictory drop files, so a
// handle from one is checked before use).
bool validateStreamSocket(int fd, std::string& error);

// Connects to "HOST:PORT" over TCP, HOST being a numeric address of this
// machine ("127.0.0.1", "[::1]" for an IPv6 one) or "localhost" (its IPv4
// loopback tried first, then its IPv6 one).
// Returns the socket (close-on-exec), or -1 with the reason in `error`.
int connectTcp(std::string_view hostPort, std::string& error,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Whether connectTcp and connectUnix could try the address at all (its
// form, not whether anything listens there); the reason in `error` if not.
bool connectAddressWellFormed(std::string_view hostPort, std::string& error);
bool unixSocketPathWellFormed(const std::string& path, std::string& error);

// Connects to a Unix-domain stream socket.  Returns the socket, or -1.
int connectUnix(const std::string& path, std::string& error);

}  // namespace vorda
