#include "platform/real_serial_line.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "platform/real_signals.h"
#include "real_test_support.h"

namespace vorda {
namespace {

// No modem here: a pseudo-terminal stands in for the port, which shows the
// mode the door gives it and takes back; DCD and DTR need real hardware.
TEST(SerialLine, RawEightBitsWhileOpenAndTheOldSettingsAtClose) {
  signals::install(false);
  auto pty = test::Connection::pseudoTerminal();
  char name[64];
  ASSERT_EQ(::ttyname_r(pty.door, name, sizeof name), 0);
  termios before{};
  ::tcgetattr(pty.door, &before);

  std::string error;
  auto line = SerialLine::open(name, error);
  ASSERT_TRUE(line) << error;
  termios open{};
  ::tcgetattr(pty.door, &open);
  EXPECT_FALSE(open.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(open.c_oflag & OPOST);
  EXPECT_EQ(open.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
  EXPECT_EQ(cfgetospeed(&open), cfgetospeed(&before)) << "the speed stays as the BBS set it";

  line->send("AT\xff\r");
  line->flush();
  EXPECT_EQ(test::readAvailable(pty.peer), "AT\xff\r");
  test::writeAll(pty.peer, "ok\r\n");
  test::settle(*line);
  std::string got;
  while (line->charWaiting()) got.push_back(char(line->readChar()));
  EXPECT_EQ(got, "ok\r");
  EXPECT_FALSE(line->carrierLost());

  line->close();
  termios after{};
  ::tcgetattr(pty.door, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST(SerialLine, WhatIsNotASerialDeviceIsRefused) {
  std::string error;
  EXPECT_FALSE(SerialLine::open("/dev/null", error));
  EXPECT_NE(error.find("/dev/null is not a serial device"), std::string::npos) << error;
  EXPECT_FALSE(SerialLine::open("/dev/no-such-port", error));
  EXPECT_NE(error.find("cannot open the serial device /dev/no-such-port"), std::string::npos) << error;
  EXPECT_EQ(serialDeviceForPort(1), "/dev/ttyS0");
}

}  // namespace
}  // namespace vorda
