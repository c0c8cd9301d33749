#include "platform/real_telnet_line.h"

#include <libtelnet.h>

#include <cstdint>
#include <string>

namespace vorda {

namespace {

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// A subnegotiation option that libtelnet hands on without reading it.
constexpr uint8_t kPlainOption = TELNET_TELOPT_EXOPL;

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

// The door takes nothing from a subnegotiation, but libtelnet reads some
// options' own: after a COMPRESS2 one it inflates everything that follows,
// agreed or not (it never is here), and after an ENVIRON or NEW-ENVIRON
// one that an IAC other than IAC SE ends, it skips a byte and takes the
// next as a command, so that a lone IAC or a command byte could come
// through as a key.  So every subnegotiation reaches libtelnet under an
// option it passes on plainly, and is then dropped.  Finding the option
// byte needs only where commands begin: inside a subnegotiation as in
// data, IAC IAC is an escaped byte and IAC with anything else a command.
void TelnetLine::receiveRaw(const char* data, size_t size) {
  if (!telnet_) return;
  std::string changed;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = uint8_t(data[i]);
    switch (scan_) {
      case Scan::Text:
        if (b == TELNET_IAC) scan_ = Scan::Iac;
        break;
      case Scan::Iac:
        if (b == TELNET_SB) scan_ = Scan::SubOption;
        else if (b >= TELNET_WILL && b <= TELNET_DONT) scan_ = Scan::Option;
        else scan_ = Scan::Text;
        break;
      case Scan::Option:
        scan_ = Scan::Text;
        break;
      case Scan::SubOption:
        if (b != kPlainOption) {
          if (changed.empty()) changed.assign(data, size);
          changed[i] = char(kPlainOption);
        }
        scan_ = Scan::Text;
        break;
    }
  }
  receiving_ = true;
  telnet_recv(telnet_, changed.empty() ? data : changed.data(), size);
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
