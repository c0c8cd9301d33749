#pragma once
// The caller's line on a serial device, for a real modem: raw 8N1 with
// RTS/CTS flow control, the speed left as the BBS set it, the carrier read
// from DCD, a hang-up by dropping DTR, the old settings put back at close.

#include <memory>
#include <string>

#include "platform/real_line.h"

namespace vorda {

class SerialLine final : public StreamLine {
 public:
  // Opens the device; nothing (and the reason in `error`) when it cannot.
  static std::unique_ptr<SerialLine> open(const std::string& path, std::string& error);

  // Lost when DCD is low (where the device reports its modem lines), or on
  // end of file or a hang-up as for any stream.
  bool carrierLost() override;
  void setDtr(bool high) override;

  // The settings the door gives the port, from the ones the BBS left.
  static void makeModemMode(termios& mode);

 private:
  explicit SerialLine(int fd) : StreamLine(fd, fd, true) {}
  bool modemLines_ = false;  // TIOCMGET works (not on a pseudo-terminal)
};

// The device of a DOS port number: COM1 is /dev/ttyS0.
std::string serialDeviceForPort(int port);

}  // namespace vorda
