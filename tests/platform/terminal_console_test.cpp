#include "platform/real_terminal_console.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/real_signals.h"
#include "platform/scan_codes.h"
#include "platform/real_waiter.h"
#include "real_test_support.h"

namespace vorda {
namespace {

using test::readAvailable;
using test::writeAll;

// The sysop's terminal is a pseudo-terminal of 80 x 25; the test reads what
// curses draws on the master side and types there.
class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signals::install(false);
    ::setenv("TERM", "xterm", 1);
    winsize ws{25, 80, 0, 0};
    ::ioctl(pty.peer, TIOCSWINSZ, &ws);
    ASSERT_EQ(::ttyname_r(pty.door, name, sizeof name), 0);
    ::tcgetattr(pty.door, &before);
    std::string error;
    console = TerminalConsole::open(name, error, "/dev/null");
    ASSERT_TRUE(console) << error;
    readAvailable(pty.peer);  // curses' start-up
  }

  // The keys typed so far, once the terminal has been quiet a while.
  std::vector<ConsoleKey> keys() {
    std::vector<ConsoleKey> got;
    pollfd p{console->pollFd(), POLLIN, 0};
    while (::poll(&p, 1, 100) > 0) console->pump();
    while (auto k = console->readKey()) got.push_back(*k);
    return got;
  }

  test::Connection pty = test::Connection::pseudoTerminal();
  char name[64] = {};
  termios before{};
  std::unique_ptr<TerminalConsole> console;
};

TEST_F(TerminalConsoleTest, KeyboardIsRawAndDecoded) {
  termios now{};
  ::tcgetattr(pty.door, &now);
  EXPECT_FALSE(now.c_lflag & (ICANON | ECHO | ISIG));

  writeAll(pty.peer, "\x1bh" "a");
  auto got = keys();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (ConsoleKey{std::string{'\0', char(scan::kAltH)}, true, scan::kAltH}));
  EXPECT_EQ(got[1], ConsoleKey{"a"});
  writeAll(pty.peer, "\x1b[1");
  usleep(5000);
  console->pump();
  writeAll(pty.peer, "5~");  // the rest of F5, well within the timer
  const std::vector<ConsoleKey> f5{ConsoleKey{std::string{'\0', 63}}};
  EXPECT_EQ(keys(), f5);
  EXPECT_TRUE(console->interactive());
}

TEST_F(TerminalConsoleTest, DrawsGlyphsAndThenOnlyWhatChanged) {
  VideoBuffer screen;
  screen.write(1, 1, cp437("┌──┐ VORDA"), 0x1E);
  screen.cursorRow = 3;
  screen.cursorCol = 5;
  console->present(screen);
  std::string first = readAvailable(pty.peer);
  EXPECT_NE(first.find("┌──┐"), std::string::npos);
  EXPECT_NE(first.find("VORDA"), std::string::npos);

  screen.write(10, 40, "Z", 0x0C);
  console->present(screen);
  std::string second = readAvailable(pty.peer);
  EXPECT_NE(second.find('Z'), std::string::npos);
  EXPECT_EQ(second.find("VORDA"), std::string::npos) << "unchanged cells are not drawn again";
  EXPECT_LT(second.size(), 80u) << testing::PrintToString(second);

  console->present(screen);
  EXPECT_LT(readAvailable(pty.peer).size(), 8u) << "nothing changed, next to nothing sent";
}

TEST_F(TerminalConsoleTest, ResizedTerminalIsDrawnAgainWhole) {
  VideoBuffer screen;
  screen.write(5, 5, "MARKER", 7);
  console->present(screen);
  readAvailable(pty.peer);
  winsize ws{30, 100, 0, 0};
  ::ioctl(pty.peer, TIOCSWINSZ, &ws);
  screen.write(6, 5, "Q", 7);
  console->present(screen);
  EXPECT_NE(readAvailable(pty.peer).find("MARKER"), std::string::npos);
}

TEST_F(TerminalConsoleTest, ConsoleOf24RowsFoldsTheStatusBarAndASmallerOneSaysWhatItNeeds) {
  VideoBuffer screen;
  screen.write(5, 5, "MARKER", 7);
  screen.fill(24, 1, 25, 80, Cell{' ', 0x50});
  screen.write(24, 2, "BANNER", 0x50);
  screen.write(25, 2, "Jean Tester", 0x50);
  auto resize = [&](unsigned short rows, unsigned short cols) {
    winsize ws{rows, cols, 0, 0};
    ::ioctl(pty.peer, TIOCSWINSZ, &ws);
    console->present(screen);
    return readAvailable(pty.peer);
  };
  std::string drawn = resize(24, 80);
  EXPECT_NE(drawn.find("Jean Tester"), std::string::npos);
  EXPECT_NE(drawn.find("MARKER"), std::string::npos);
  EXPECT_EQ(drawn.find("BANNER"), std::string::npos) << "the banner has no row of its own on 24 rows";

  drawn = resize(20, 60);
  EXPECT_NE(drawn.find("80 x 24 or more"), std::string::npos) << testing::PrintToString(drawn);
  EXPECT_EQ(drawn.find("MARKER"), std::string::npos);
  screen.write(6, 5, "Q", 7);
  console->present(screen);
  EXPECT_EQ(readAvailable(pty.peer).find('Q'), std::string::npos) << "nothing of the screen while too small";

  drawn = resize(25, 80);
  EXPECT_NE(drawn.find("MARKER"), std::string::npos) << "the screen comes back whole";
  EXPECT_NE(drawn.find("BANNER"), std::string::npos);
}

TEST_F(TerminalConsoleTest, LoneEscapeWakesTheWaiterAfterItsTimer) {
  RealClock clock;
  NoLine none;
  RealWaiter waiter(clock, *console, none, nullptr);
  writeAll(pty.peer, "\x1b");
  const uint64_t far = clock.now() + 10 * 18;
  for (int i = 0; i < 5 && !console->peekKey(); ++i) waiter.waitUntil(far);
  EXPECT_LT(clock.now(), far);
  EXPECT_EQ(console->readKey(), ConsoleKey{"\x1b"});
  EXPECT_LE(waiter.wakeups(), 3u);
}

TEST_F(TerminalConsoleTest, TerminalModeIsPutBack) {
  console.reset();
  termios after{};
  ::tcgetattr(pty.door, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(TerminalConsoleTest, ShellRunsInNormalModeAndTheScreenComesBack) {
  VideoBuffer screen;
  screen.write(2, 2, "MARKER", 7);
  console->present(screen);
  readAvailable(pty.peer);

  ::setenv("SHELL", "/bin/sh", 1);
  // The sysop types one command and leaves; the shell echoes in cooked mode.
  std::thread sysop([this] {
    usleep(300000);
    writeAll(pty.peer, "echo in-the-shell; exit\n");
  });
  console->runShell();
  sysop.join();
  std::string shown = readAvailable(pty.peer);
  EXPECT_NE(shown.find("in-the-shell"), std::string::npos);
  EXPECT_NE(shown.rfind("MARKER"), std::string::npos) << "redrawn after the shell";
  EXPECT_GT(shown.rfind("MARKER"), shown.find("in-the-shell"));
  termios now{};
  ::tcgetattr(pty.door, &now);
  EXPECT_FALSE(now.c_lflag & ICANON) << "raw again";
}

}  // namespace
}  // namespace vorda
