// Feeds arbitrary bytes from the caller, over a socket and in chunks, to
// the three ways the door reads a caller's line: a plain stream, telnet,
// and a UTF-8 terminal over a plain stream.  Every byte is read with
// readChar() until the carrier is lost, and what must hold whatever comes
// is checked: no crash or hang, bytes 0..255 only, an Enter (CR LF, CR NUL,
// LF) delivered as one CR, telnet delivering 0xFF only from a doubled
// IAC, and the same result however the bytes are torn.
//
// Input: byte 0 chooses how the bytes are cut into chunks (bits 0-6) and,
// with bit 7, that the UTF-8 line gets the rest as a UTF-8 terminal would
// send it when showing those bytes as CP437; the rest is what the caller
// sends.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/real_line.h"
#include "platform/real_telnet_line.h"
#include "platform/real_utf8_line.h"

namespace {

// Names the invariant that broke, then stops for libFuzzer to report.
void check(bool ok, unsigned line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %u\n", line);
  std::abort();
}

// The sizes of the pieces the caller's bytes arrive in: a small generator
// seeded from the input, so that a crash is reproduced by its input alone.
class Chunker {
 public:
  explicit Chunker(uint8_t setup, size_t total)
      : state_(0x9E3779B9u ^ (uint32_t(setup) * 0x85EBCA6Bu)),
        largest_(size_t(1) << (setup & 7)),
        // At most about 48 pieces, so that a long input stays quick.
        smallest_(total / 48 + 1) {}
  size_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return std::max(smallest_, 1 + state_ % largest_);
  }

 private:
  uint32_t state_;
  size_t largest_;
  size_t smallest_;
};

// Throws away what the door sends back (telnet's answers), so that the
// socket never fills.
void discard(int fd) {
  char buf[4096];
  while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

// Sends `input` from the peer's end in chunks, reading every byte the line
// delivers after each chunk, then shuts the peer's sending side and reads
// until the line reports the carrier lost.
std::string drive(vorda::RealLine& line, int peer, std::string_view input, uint8_t setup) {
  std::string got;
  auto drain = [&] {
    for (int c; (c = line.readChar()) != -1;) {
      check(c >= 0 && c <= 255);
      got.push_back(char(c));
      check(got.size() <= input.size());
    }
    discard(peer);
  };
  Chunker chunks(setup, input.size());
  size_t sent = 0;
  for (size_t rounds = 0; sent < input.size(); ++rounds) {
    check(rounds <= input.size() + 100);
    size_t len = std::min(chunks.next(), input.size() - sent);
    ssize_t n = ::send(peer, input.data() + sent, len, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) sent += size_t(n);
    drain();
  }
  ::shutdown(peer, SHUT_WR);
  for (int rounds = 0; !line.carrierLost(); ++rounds) {
    check(rounds < 100);
    drain();
  }
  drain();
  check(line.readChar() == -1 && !line.charWaiting());
  return got;
}

struct SocketPair {
  int door = -1, peer = -1;
  SocketPair() {
    int fds[2];
    check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
    door = fds[0];
    peer = fds[1];
  }
  ~SocketPair() {
    ::close(door);
    ::close(peer);
  }
};

// The caller's bytes as the door should see them: CR LF, CR NUL and a lone
// LF each one CR.
std::string enters(std::string_view raw) {
  std::string out;
  bool afterCr = false;
  for (char c : raw) {
    if (afterCr && (c == '\n' || c == '\0')) {
      afterCr = false;
      continue;
    }
    afterCr = c == '\r';
    out.push_back(c == '\n' ? '\r' : c);
  }
  return out;
}

bool isSubsequence(std::string_view part, std::string_view whole) {
  size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

// The input without its subnegotiations, as the protocol reads it: IAC SB,
// the option byte, then anything up to IAC SE (IAC IAC an escaped byte in
// it; IAC and any other command ends it, and the command is read as one).
// Commands and negotiations are kept, as they may hold any byte.
std::string outsideSubnegotiations(std::string_view input) {
  enum { Data, Iac, Option, SubOption, Sub, SubIac } state = Data;
  std::string out;
  for (char c : input) {
    const uint8_t b = uint8_t(c);
    switch (state) {
      case Data:
        if (b == 0xFF) state = Iac;
        else out.push_back(c);
        continue;
      case SubIac:
        if (b == 0xF0 || b == 0xFF) {
          state = b == 0xF0 ? Data : Sub;
          continue;
        }
        [[fallthrough]];
      case Iac:
        if (b == 0xFA) {
          state = SubOption;
          continue;
        }
        out.push_back('\xFF');
        out.push_back(c);
        state = b >= 0xFB && b <= 0xFE ? Option : Data;
        continue;
      case Option:
        out.push_back(c);
        state = Data;
        continue;
      case SubOption:
        state = Sub;
        continue;
      case Sub:
        if (b == 0xFF) state = SubIac;
        continue;
    }
  }
  return out;
}

void checkStream(std::string_view input, uint8_t setup) {
  SocketPair pair;
  vorda::StreamLine line(pair.door, pair.door, false);
  check(drive(line, pair.peer, input, setup) == enters(input));
}

void checkTelnet(std::string_view input, uint8_t setup) {
  SocketPair pair;
  vorda::TelnetLine line(pair.door, false);
  const std::string got = drive(line, pair.peer, input, setup);

  check(got.find('\n') == std::string::npos);

  // Every 0xFF delivered stands for a doubled IAC: undoubled left to right,
  // the input either has no other IAC, and then reads exactly as a plain
  // stream of the undoubled bytes, or it has commands, which take bytes
  // out and never add any.
  std::string undoubled;
  size_t doubled = 0;
  bool commands = false;
  for (size_t i = 0; i < input.size(); ++i) {
    if (uint8_t(input[i]) == 0xFF) {
      if (i + 1 < input.size() && uint8_t(input[i + 1]) == 0xFF) {
        ++doubled;
        ++i;
      } else {
        commands = true;
      }
    }
    undoubled.push_back(input[i]);
  }
  if (!commands) {
    check(got == enters(undoubled));
    return;
  }
  check(size_t(std::count(got.begin(), got.end(), '\xFF')) <= doubled);
  // No byte of a subnegotiation, however long, is delivered.
  std::string lfAsCr = outsideSubnegotiations(input);
  std::replace(lfAsCr.begin(), lfAsCr.end(), '\n', '\r');
  check(isSubsequence(got, lfAsCr));
}

void checkUtf8(std::string_view input, uint8_t setup) {
  const bool fromCp437 = setup & 0x80;
  const std::string sent = fromCp437 ? vorda::cp437ToUtf8(input, false) : std::string(input);
  SocketPair pair;
  vorda::Utf8Line line(std::make_unique<vorda::StreamLine>(pair.door, pair.door, false));
  const std::string got = drive(line, pair.peer, sent, setup);

  if (fromCp437) {
    // CP437 text shown on a UTF-8 terminal comes back as the same bytes.
    check(got == enters(input));
    return;
  }
  // Plain ASCII passes as it is; every other byte delivered is a CP437
  // character of the upper half, made of one UTF-8 sequence.
  const std::string expected = enters(input);
  std::string asciiGot, asciiExpected;
  size_t upperGot = 0, leads = 0;
  for (char c : got) {
    if (uint8_t(c) < 0x80) asciiGot.push_back(c);
    else ++upperGot;
  }
  for (char c : expected) {
    if (uint8_t(c) < 0x80) asciiExpected.push_back(c);
    else if ((uint8_t(c) & 0xC0) == 0xC0) ++leads;
  }
  check(asciiGot == asciiExpected);
  check(upperGot <= leads);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t setup = data[0];
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  checkStream(input, setup);
  checkTelnet(input, setup);
  checkUtf8(input, setup);
  return 0;
}
