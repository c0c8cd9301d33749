#include "platform/real_telnet_line.h"

#include <libtelnet.h>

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

void TelnetLine::receiveRaw(const char* data, size_t size) {
  if (!telnet_) return;
  receiving_ = true;
  telnet_recv(telnet_, data, size);
  receiving_ = false;
}

void TelnetLine::encode(std::string_view bytes) {
  if (telnet_) telnet_send(telnet_, bytes.data(), bytes.size());
}

void TelnetLine::afterInput() {
  if (answered_) {
    answered_ = false;
    flush();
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
