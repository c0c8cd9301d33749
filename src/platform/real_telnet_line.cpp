#include "platform/real_telnet_line.h"

#include <libtelnet.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace vorda {

namespace {

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

}  // namespace

TelnetLine::TelnetLine(int socketFd, bool own) : StreamLine(socketFd, socketFd, own) {
  telnet_ = telnet_init(kOptions, &TelnetLine::onEvent, 0, this);
  if (!telnet_) {
    markLost();
    return;
  }
  // The door echoes what the caller types and works a character at a time.
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  flush();
}

TelnetLine::~TelnetLine() {
  StreamLine::close();
  if (telnet_) telnet_free(telnet_);
}

// The door takes nothing from a subnegotiation, and libtelnet should not
// read one either: it keeps a subnegotiation in a buffer of 16 KiB and,
// past it, takes the rest as the caller's data (a "4" in a long terminal
// type would choose a menu entry); after a COMPRESS2 one it inflates
// everything that follows; after an ENVIRON one that a command ends it
// takes the wrong byte as the command.  So every subnegotiation is taken
// out here, however long, and libtelnet sees the data, the commands and
// the negotiations only.  Inside a subnegotiation IAC IAC is an escaped
// byte, IAC SE its end, and IAC with anything else ends it and is a
// command of its own.  Nothing of a subnegotiation is kept.
void TelnetLine::receiveRaw(const char* data, size_t size) {
  if (!telnet_) return;
  receiving_ = true;
  if (scan_ == Scan::Text && !std::memchr(data, TELNET_IAC, size)) {
    telnet_recv(telnet_, data, size);  // the caller's keys alone: handed on as they came
    receiving_ = false;
    return;
  }
  std::string kept;
  kept.reserve(size + 1);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = uint8_t(data[i]);
    switch (scan_) {
      case Scan::Text:
        if (b == TELNET_IAC) scan_ = Scan::Iac;  // held until the command is known
        else kept.push_back(char(b));
        break;
      case Scan::SubIac:
        if (b == TELNET_SE) {
          scan_ = Scan::Text;
          break;
        }
        if (b == TELNET_IAC) {
          scan_ = Scan::SubData;
          break;
        }
        [[fallthrough]];  // a command that ends the subnegotiation
      case Scan::Iac:
        if (b == TELNET_SB) {
          scan_ = Scan::SubOption;
          break;
        }
        kept.push_back(char(TELNET_IAC));
        kept.push_back(char(b));
        scan_ = (b >= TELNET_WILL && b <= TELNET_DONT) ? Scan::Option : Scan::Text;
        break;
      case Scan::Option:
        kept.push_back(char(b));
        scan_ = Scan::Text;
        break;
      case Scan::SubOption:
        scan_ = Scan::SubData;
        break;
      case Scan::SubData:
        if (b == TELNET_IAC) scan_ = Scan::SubIac;
        break;
    }
  }
  if (!kept.empty()) telnet_recv(telnet_, kept.data(), kept.size());
  receiving_ = false;
}

void TelnetLine::encode(std::string_view bytes) {
  if (telnet_) telnet_send(telnet_, bytes.data(), bytes.size());
}

void TelnetLine::afterInput() {
  if (answered_) {
    answered_ = false;
    flush();  // as much as the line takes now; the rest waits its turn
  }
}

void TelnetLine::onEvent(telnet_t* telnet, telnet_event_t* ev, void* user) {
  auto* self = static_cast<TelnetLine*>(user);
  switch (ev->type) {
    case TELNET_EV_DATA:
      self->deliver(ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_SEND:
      // Answers to the peer and the door's own (escaped) bytes alike.
      if (!self->closed() && !self->lost()) {
        self->queueRaw(std::string_view(ev->data.buffer, ev->data.size));
        if (self->receiving_) self->answered_ = true;
      }
      break;
    case TELNET_EV_IAC:
      if (ev->iac.cmd == TELNET_AYT) telnet_send(telnet, "\r\n[Yes]\r\n", 9);
      break;
    default:
      // Negotiations are answered by libtelnet from the option table;
      // subnegotiations, other commands and protocol errors are dropped.
      break;
  }
}

}  // namespace vorda
