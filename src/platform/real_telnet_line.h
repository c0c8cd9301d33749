#pragma once
// The caller's line on a raw telnet socket: the door speaks the protocol
// itself.  Output has every 0xFF doubled; on input, commands, option
// negotiations and subnegotiations are taken out and answered, never
// delivered as keys.  The door offers to echo and to suppress go-ahead,
// agrees to binary transmission both ways, and refuses every other option.

#include "platform/real_line.h"

struct telnet_t;
union telnet_event_t;

namespace vorda {

class TelnetLine final : public StreamLine {
 public:
  // Takes over a connected socket (closed at close() when `own`).
  TelnetLine(int socketFd, bool own);
  ~TelnetLine() override;

 protected:
  void receiveRaw(const char* data, size_t size) override;
  void encode(std::string_view bytes) override;
  bool sendsAsGiven() const override { return false; }
  void afterInput() override;

 private:
  static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  // Where the caller's bytes stand between commands, to take the
  // subnegotiations out (see receiveRaw).
  enum class Scan : unsigned char { Text, Iac, Option, SubOption, SubData, SubIac };

  telnet_t* telnet_ = nullptr;
  bool receiving_ = false;
  bool answered_ = false;  // input produced an answer that should leave at once
  Scan scan_ = Scan::Text;
};

}  // namespace vorda
