#include "platform/real_serial_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorda {

void SerialLine::makeModemMode(termios& m) {
  makeRawMode(m);
  m.c_cflag &= ~tcflag_t(CSTOPB | CLOCAL);  // one stop bit; DCD counts
  m.c_cflag |= CREAD | CRTSCTS;
}

std::unique_ptr<SerialLine> SerialLine::open(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the serial device " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    error = path + " is not a serial device";
    return nullptr;
  }
  std::unique_ptr<SerialLine> line(new SerialLine(fd));
  if (!line->terminalMode().take(fd, makeModemMode)) {
    error = "cannot set up the serial device " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  int bits = 0;
  line->modemLines_ = ::ioctl(fd, TIOCMGET, &bits) == 0;
  return line;
}

bool SerialLine::carrierLost() {
  if (StreamLine::carrierLost()) return true;
  int bits = 0;
  if (modemLines_ && ::ioctl(readFd(), TIOCMGET, &bits) == 0 && !(bits & TIOCM_CAR)) markLost();
  return lost();
}

void SerialLine::setDtr(bool high) {
  if (closed()) return;
  // What the caller was sent leaves before DTR drops (for a few seconds at most).
  if (!high) drain(std::chrono::seconds(5));
  int bit = TIOCM_DTR;
  if (modemLines_) ::ioctl(readFd(), high ? TIOCMBIS : TIOCMBIC, &bit);
}

std::string serialDeviceForPort(int port) { return "/dev/ttyS" + std::to_string(port - 1); }

}  // namespace vorda
