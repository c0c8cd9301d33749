#define NCURSES_NOMACROS 1
#include "platform/real_terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/curses_library.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/console_fit.h"
#include "platform/cp437.h"
#include "platform/real_signals.h"

namespace vorda {

namespace {

using Steady = std::chrono::steady_clock;

// PC colour numbers 0..7 to curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The glyphs need a UTF-8 character type; a process left in the C locale
// (as BBS software often starts its doors) gets C.UTF-8 instead.
void chooseLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
  }
}

std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::open(const std::string& ttyPath, std::string& error,
                                                       std::string logPath) {
  std::unique_ptr<TerminalConsole> console(new TerminalConsole());
  console->logPath_ = std::move(logPath);
  if (!console->start(ttyPath, error)) return nullptr;
  return console;
}

bool TerminalConsole::start(const std::string& ttyPath, std::string& error) {
  outFd_ = ::open(ttyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (outFd_ < 0) {
    error = "cannot open the console terminal " + ttyPath + ": " + std::strerror(errno);
    return false;
  }
  if (!::isatty(outFd_) || ::tcgetattr(outFd_, &original_) != 0) {
    error = ttyPath + " is not a terminal";
    return false;
  }
  inFd_ = ::open(ttyPath.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (inFd_ < 0) {
    error = "cannot open the console terminal " + ttyPath + ": " + std::strerror(errno);
    return false;
  }
  FILE* file = ::fdopen(outFd_, "r+");
  if (!file) {
    error = "cannot open the console terminal " + ttyPath + ": " + std::strerror(errno);
    return false;
  }
  file_ = file;

  if (!curses::load(error)) return false;
  chooseLocale();
  const char* term = std::getenv("TERM");
  const char* fallbacks[] = {term && *term ? term : nullptr, "xterm-256color", "xterm", "vt100"};
  for (const char* t : fallbacks) {
    if (!t) continue;
    screen_ = newterm(t, file, file);
    if (screen_) break;
  }
  if (!screen_) {
    error = "curses cannot drive the console terminal " + ttyPath + " (TERM=" + (term ? term : "") + ")";
    return false;
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  typeahead(-1);  // the keys are ours: never let pending input cut a refresh short
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= 129) {
      colourMode_ = 2;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg)
          init_pair(short(1 + bg * 16 + fg), short(kCursesColour[fg & 7] + (fg & 8)), kCursesColour[bg]);
    } else if (COLORS >= 8 && COLOR_PAIRS >= 65) {
      colourMode_ = 1;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg) init_pair(short(1 + bg * 8 + fg), kCursesColour[fg], kCursesColour[bg]);
    }
  }
  restoreSlot_ = signals::rememberTerminal(outFd_, original_,
                                           capability("sgr0") + capability("cnorm") + capability("rmcup"));
  return true;
}

TerminalConsole::~TerminalConsole() {
  if (screen_) {
    set_term(screen_);
    endwin();
    delscreen(screen_);
  }
  if (outFd_ >= 0) ::tcsetattr(outFd_, TCSANOW, &original_);
  signals::forget(restoreSlot_);
  if (file_) std::fclose(static_cast<FILE*>(file_));
  else if (outFd_ >= 0) ::close(outFd_);
  if (inFd_ >= 0) ::close(inFd_);
}

bool TerminalConsole::pump() {
  const size_t before = decoder_.size();
  if (!gone_) {
    char buf[256];
    while (true) {
      ssize_t n = ::read(inFd_, buf, sizeof buf);
      if (n > 0) {
        decoder_.feed(std::string_view(buf, size_t(n)), Steady::now());
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      gone_ = true;  // end of file or EIO: the terminal hung up
      break;
    }
  }
  decoder_.expire(Steady::now());
  return decoder_.size() > before;
}

int TerminalConsole::pollTimeoutMs() {
  auto deadline = decoder_.deadline();
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Steady::now()).count();
  return left < 0 ? 0 : int(left);
}

std::optional<ConsoleKey> TerminalConsole::peekKey() {
  pump();
  if (const ConsoleKey* k = decoder_.peek()) return *k;
  return std::nullopt;
}

std::optional<ConsoleKey> TerminalConsole::readKey() {
  pump();
  auto k = decoder_.take();
  if (k) ++readSerial_;
  return k;
}

void TerminalConsole::drawCell(int row, int col, const Cell& cell) {
  const int fg = cell.attr & 15;
  const int bg = (cell.attr >> 4) & 7;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  switch (colourMode_) {
    case 2:
      pair = short(1 + bg * 16 + fg);
      break;
    case 1:
      pair = short(1 + bg * 8 + (fg & 7));
      if (fg & 8) attrs |= A_BOLD;
      break;
    default:
      if (fg & 8) attrs |= A_BOLD;
      if (bg != 0) attrs |= A_REVERSE;
      break;
  }
  if (cell.attr & 0x80) attrs |= A_BLINK;
  wchar_t text[2] = {wchar_t(cp437Glyph(cell.ch)), 0};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

void TerminalConsole::present(const VideoBuffer& screen) {
  if (gone_ || !screen_) return;
  set_term(screen_);
  lastScreen_ = screen;
  // A terminal whose size changed is drawn again from scratch, laid out for
  // its new size.  (Curses may have taken the new size already, on a
  // resize signal of its own terminal: what counts is the size last drawn.)
  int rows = LINES, cols = COLS;
  winsize ws{};
  if (::ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows != LINES || cols != COLS) resizeterm(rows, cols);
  if (rows != drawnRows_ || cols != drawnCols_) {
    drawnRows_ = rows;
    drawnCols_ = cols;
    werase(stdscr);
    clearok(curscr, TRUE);
    drawn_ = false;
  }

  const ConsoleFit fit = consoleFitFor(LINES, COLS);
  // The folder sees every screen, so that it knows the banner when the
  // console comes back to 24 rows.
  const VideoBuffer folded = folder_.fold(screen);
  if (fit == ConsoleFit::kTooSmall) {
    if (!drawn_) {
      int row = 0;
      for (const std::string& line : consoleTooSmallLines(LINES, COLS)) {
        wmove(stdscr, row++, 0);
        waddnstr(stdscr, line.c_str(), int(line.size()));
      }
      wmove(stdscr, std::min(row, LINES - 1), 0);
      wrefresh(stdscr);
      if (!tooSmallNoted_) note(consoleTooSmallNote(LINES, COLS));
      tooSmallNoted_ = true;
      drawn_ = true;
    }
    return;
  }
  tooSmallNoted_ = false;

  const VideoBuffer& shown = fit == ConsoleFit::kOneStatusRow ? folded : screen;
  const int lastRow = fit == ConsoleFit::kOneStatusRow ? kConsoleLeastRows : VideoBuffer::kRows;
  for (int r = 1; r <= lastRow; ++r)
    for (int c = 1; c <= VideoBuffer::kCols; ++c)
      if (!drawn_ || !(shown_.at(r, c) == shown.at(r, c))) drawCell(r, c, shown.at(r, c));
  wmove(stdscr, std::clamp(shown.cursorRow, 1, lastRow) - 1, std::clamp(shown.cursorCol, 1, VideoBuffer::kCols) - 1);
  wrefresh(stdscr);
  shown_ = shown;
  drawn_ = true;
}

void TerminalConsole::bell() {
  if (gone_ || !screen_) return;
  set_term(screen_);
  beep();
}

void TerminalConsole::note(std::string_view message) { appendToLog(logPath_, message); }

void TerminalConsole::runShell() {
  if (gone_ || !screen_) return;
  set_term(screen_);
  def_prog_mode();
  endwin();

  const char* shell = std::getenv("SHELL");
  if (!shell || !*shell) shell = "/bin/sh";
  pid_t pid = ::fork();
  if (pid == 0) {
    for (int fd = 0; fd <= 2; ++fd) ::dup2(outFd_, fd);
    for (int sig : {SIGPIPE, SIGTTOU, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGALRM}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const char* base = std::strrchr(shell, '/');
    ::execl(shell, base ? base + 1 : shell, static_cast<char*>(nullptr));
    ::execl("/bin/sh", "sh", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid > 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) break;
      if (signals::terminationRequested()) {
        // The call is ending: the shell goes too, so the door can leave in time.
        ::kill(pid, SIGHUP);
        for (int i = 0; i < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
    }
  }
  // A shell with job control may have left its own process group in the
  // foreground of our controlling terminal: take the terminal back.
  if (::tcgetsid(outFd_) == ::getsid(0)) {
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGTTOU, &ignore, &old);
    ::tcsetpgrp(outFd_, ::getpgrp());
    ::sigaction(SIGTTOU, &old, nullptr);
  }

  reset_prog_mode();
  clearok(curscr, TRUE);
  decoder_.clear();
  drawn_ = false;
  VideoBuffer last = lastScreen_;
  present(last);
}

}  // namespace vorda
