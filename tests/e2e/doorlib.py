"""Harness for end-to-end runs of the built door.

A test makes a working directory (`Workdir`) with a configuration and a drop
file, starts the door on a real transport (`Door`: a pseudo-terminal for
standard I/O, an inherited socket, or a connect-back over TCP or a
Unix-domain socket), and plays the caller: it sends keys and reads what the
caller's terminal shows, rendered by pyte on an 80 x 25 screen from the
code page 437 bytes the door sends.  With `console=True` the sysop's console
is put on a second pseudo-terminal and rendered by a second pyte screen
(UTF-8, as ncursesw draws it).

Every wait is bounded; `Door` is a context manager that kills the door on
the way out whatever happened.  `run_tests` runs a script's test functions
and prints the closing count.
"""

import codecs
import concurrent.futures
import fcntl
import os
import pty
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import traceback

try:
    import pyte
except ImportError:
    print("pyte is missing: install the Debian package python3-pyte (for /usr/bin/python3)")
    print("0 passed, 1 failed")
    sys.exit(1)

COLUMNS, LINES = 80, 25

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pyte_colours import pc_colours  # noqa: E402

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---- Screens ----------------------------------------------------------------

class CallerScreen(pyte.Screen):
    """The caller's ANSI-BBS terminal: like a VT100, except that ESC [ 2 J
    also homes the cursor."""

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2:
            self.cursor_position()


class SysopScreen(pyte.Screen):
    """The sysop's terminal as curses drives it: the bright colours come as
    SGR 90..97, the normal ones as 30..37; pyte's bold flag stands for the
    bright half here, so a normal colour clears it."""

    def select_graphic_rendition(self, *attrs):
        super().select_graphic_rendition(*attrs)
        if any(30 <= a <= 37 for a in attrs) and not any(a == 1 or 90 <= a <= 97 for a in attrs):
            self.cursor.attrs = self.cursor.attrs._replace(bold=False)


class Terminal:
    """A pyte screen fed from a byte stream by a reader thread."""

    def __init__(self, screen_class, encoding, lines=LINES):
        self.lines = lines
        self.screen = screen_class(COLUMNS, lines)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder(encoding)("replace")
        self.lock = threading.Lock()
        self.raw = bytearray()

    def feed(self, data):
        with self.lock:
            self.raw += data
            self.stream.feed(self.decoder.decode(data))

    def row(self, r):
        """Row r (1-based) as a text of 80 characters."""
        with self.lock:
            line = self.screen.buffer[r - 1]
            return "".join(line[x].data for x in range(COLUMNS))

    def rows(self):
        with self.lock:
            return ["".join(self.screen.buffer[y][x].data for x in range(COLUMNS)) for y in range(self.lines)]

    def text_at(self, r, c, length):
        return self.row(r)[c - 1:c - 1 + length]

    def colours(self, r, c):
        """PC colours (foreground, background) of the cell at row r, column c."""
        with self.lock:
            return pc_colours(self.screen.buffer[r - 1][c - 1])

    def cells(self, r):
        """Row r as (character, foreground, background) per column."""
        with self.lock:
            line = self.screen.buffer[r - 1]
            return [(line[x].data,) + pc_colours(line[x]) for x in range(COLUMNS)]

    def dump(self):
        return "\n".join("%2d|%s|" % (i + 1, row) for i, row in enumerate(self.rows()))

    def resize(self, lines, columns):
        with self.lock:
            self.lines = lines
            self.screen.resize(lines, columns)


class TelnetDecoder:
    """Takes the telnet protocol out of the door's bytes: IAC IAC is a data
    byte 0xFF, negotiations are kept apart, subnegotiations dropped."""

    def __init__(self):
        self.state = "data"
        self.negotiations = []  # (verb, option) as the door sent them

    def decode(self, data):
        out = bytearray()
        for b in data:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                else:
                    out.append(b)
            elif self.state == "iac":
                if b == IAC:
                    out.append(IAC)
                    self.state = "data"
                elif b in (WILL, WONT, DO, DONT):
                    self.verb = b
                    self.state = "option"
                elif b == SB:
                    self.state = "sb"
                else:
                    self.state = "data"
            elif self.state == "option":
                self.negotiations.append((self.verb, b))
                self.state = "data"
            elif self.state == "sb":
                if b == IAC:
                    self.state = "sb-iac"
            elif self.state == "sb-iac":
                self.state = "data" if b == SE else "sb"
        return bytes(out)


# ---- The door's working directory -------------------------------------------

class Workdir:
    """A temporary working directory with the repository's VORDA.CFG, its
    dictionary line pointing at the bundled word lists."""

    def __init__(self, source, games_per_day=None):
        self.source = os.path.abspath(source)
        self.path = tempfile.mkdtemp(prefix="vorda-e2e-")
        with open(os.path.join(self.source, "VORDA.CFG"), "rb") as f:
            lines = f.read().replace(b"\r\n", b"\n").split(b"\n")[:13]
        lines[12] = os.path.join(self.source, "data", "dict").encode()
        if games_per_day is not None:
            lines[5] = str(games_per_day).encode()
        self.write("VORDA.CFG", b"\r\n".join(lines) + b"\r\n")

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        with open(self.file(name), "wb") as f:
            f.write(data)

    def read(self, name):
        try:
            with open(self.file(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def door32(self, comm_type, handle, real_name=b"Jean Tester", alias=b"", emulation=1, minutes=60):
        """DOOR32.SYS, LF line ends; names may be bytes (any code page 437)."""
        def b(v):
            return v if isinstance(v, bytes) else str(v).encode()
        lines = [b(comm_type), b(handle), b"115200", b"Test BBS 1.0", b"17", b(real_name), b(alias),
                 b"100", b(minutes), b(emulation), b"1"]
        self.write("DOOR32.SYS", b"\n".join(lines) + b"\n")
        return "DOOR32.SYS"

    def door_sys(self, line1, name="JEAN TESTER", graphics="GR", minutes=60):
        """DOOR.SYS as Synchronet writes it for a native door: 52 lines, LF."""
        lines = [line1, "38400", "8", "1", "19200", "Y", "Y", "Y", "Y", name, "Dublin, IE",
                 "555-1212", "555-1313", "SECRET", "100", "42", "01/02/26", str(minutes * 60),
                 str(minutes), graphics, "23", "Y", "", "", "12/31/99", "5", "Y", "0", "0", "0",
                 "0", "0", "01/01/26", "120", "Z"] + ["0"] * 17
        self.write("DOOR.SYS", ("\n".join(lines) + "\n").encode())
        return "DOOR.SYS"

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cleanup()


# ---- The score file ------------------------------------------------------

RECORD = struct.Struct("<25sdiid8s")


def read_records(data):
    return [RECORD.unpack_from(data, 57 * k) for k in range(len(data) // 57)]


def player_record(name, points, day_flags, week_of, last_on):
    return RECORD.pack(name.encode("cp437").ljust(25)[:25], week_of, points, points, last_on,
                       day_flags.encode().ljust(8)[:8])


def seed_players(work, players):
    """Puts players (name, points, day flags) into rows 3.. of the current
    week's score file, which the door has made (see `make_week`)."""
    data = bytearray(work.read("VORDA.ply"))
    week_of, last_on = read_records(data)[0][1], read_records(data)[0][4]
    for i, (name, points, flags) in enumerate(players):
        data[57 * (2 + i):57 * (3 + i)] = player_record(name, points, flags, week_of, last_on)
    work.write("VORDA.ply", bytes(data))


def make_week(binary, work):
    """Has the door create the week's score and letters files: one call
    that reaches the main menu and is ended by SIGTERM."""
    with Door(binary, work, "socket") as door:
        door.start(["--socket={fd}", work.door32(2, door.handle, real_name="Seed Caller")])
        door.wait_text("Your Choice ?", timeout=10)
        door.terminate()
        door.wait_exit(5)
    check(work.read("VORDA.ply") is not None and work.read("VORDA.DAT") is not None,
          "the door made no score or letters file")


# ---- The system log -----------------------------------------------------------

# Run as root (or in a user namespace of its own when not), this makes a
# private /dev for the command: a tmpfs holding every entry of the real /dev
# but "log", which is the capturing socket instead; then it runs the command.
# The machine's own /dev/log, if it has one, is never touched.
_PRIVATE_DEV = r"""
set -e
sock=$1 dev=$2
shift 2
mount -t tmpfs -o mode=755 vorda-dev "$dev"
for e in /dev/* /dev/.[!.]*; do
  [ -e "$e" ] || [ -L "$e" ] || continue
  n=${e#/dev/}
  [ "$n" = log ] && continue
  if [ -L "$e" ]; then
    ln -s "$(readlink "$e")" "$dev/$n"
  elif [ -d "$e" ]; then
    mkdir "$dev/$n" && mount --rbind "$e" "$dev/$n"
  elif [ -b "$e" ]; then
    continue
  else
    : >"$dev/$n" && mount --bind "$e" "$dev/$n"
  fi
done
: >"$dev/log"
mount --bind "$sock" "$dev/log"
mount --move "$dev" /dev
exec "$@"
"""


class SystemLog:
    """Captures what a run of the door sends to the system log (syslog(3)
    writes to /dev/log): a Unix datagram socket in the working directory,
    put in /dev/log's place in a mount namespace of the door's own (so a
    machine without a syslog daemon, or with one, serves alike, and runs
    in parallel never meet).  `wrap(argv)` gives the command that runs
    argv so; `messages()` what arrived, as texts without the priority and
    time stamp ("vorda[123]: ..." becomes "...")."""

    def __init__(self, work):
        self.path = work.file("syslog.sock")
        self.dev = work.file("dev")
        os.mkdir(self.dev)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(self.path)
        os.chmod(self.path, 0o666)  # a door run as another user logs too
        self.sock.setblocking(False)
        self.received = []

    @staticmethod
    def available():
        """True when a private /dev can be made here (unshare and mount)."""
        return shutil.which("unshare") is not None and shutil.which("mount") is not None

    def wrap(self, argv):
        user = [] if os.geteuid() == 0 else ["--user", "--map-root-user"]
        return (["unshare", "--mount", "--propagation", "private"] + user +
                ["/bin/sh", "-c", _PRIVATE_DEV, "vorda-syslog", self.path, self.dev] + argv)

    def _drain(self):
        while True:
            try:
                data = self.sock.recv(65536)
            except (BlockingIOError, OSError):
                return
            text = data.decode("utf-8", "replace")
            # "<12>Dec 24 13:00:00 vorda[4711]: message"
            tag = text.find("vorda[")
            if tag >= 0 and "]: " in text[tag:]:
                text = text[text.index("]: ", tag) + 3:]
            self.received.append(text.rstrip("\n"))

    def messages(self):
        self._drain()
        return list(self.received)

    def wait_for(self, text, timeout=5):
        """The first message holding `text`; a Failure after `timeout` s."""
        end = time.monotonic() + timeout
        while True:
            for m in self.messages():
                if text in m:
                    return m
            if time.monotonic() > end:
                raise Failure("%r never reached the system log; it has %r" % (text, self.received))
            time.sleep(0.02)

    def close(self):
        self.sock.close()


# ---- The door ---------------------------------------------------------------

def set_size(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def controlling_terminal(argv):
    """The command and Popen arguments that make the door's standard input
    (a pseudo-terminal) its controlling terminal in a session of its own,
    as BBS software starts a door: through setsid --ctty, which keeps the
    process (the door is not a group leader, so setsid does not fork);
    else with a preexec function, unsafe only while other threads run."""
    if shutil.which("setsid"):
        return ["setsid", "--ctty"] + argv, {}

    def become_leader():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    return argv, {"preexec_fn": become_leader}


class Door:
    """One run of the door with the caller on `transport`:
    "stdio"  a pseudo-terminal is the door's standard input and output and
             its controlling terminal (as BBS software sets it up);
    "socket" one end of a socketpair is inherited, its number in `handle`;
    "tcp"    the door connects back to a listener on 127.0.0.1 (`port`);
    "unix"   the door connects back to a Unix-domain listener (`unix_path`).
    `telnet` decodes the telnet protocol out of what the caller receives.
    `console` gives the sysop's console a pseudo-terminal (`console_tty`)
    of `console_rows` x 80.
    `syslog` captures the door's system log (`syslog.messages()`, see
    SystemLog).  `stderr_on_line` makes standard error the caller's
    pseudo-terminal too ("stdio"), as standard-I/O BBS software starts a
    door; else it is the file door.err.
    """

    def __init__(self, binary, work, transport, telnet=False, console=False, console_rows=LINES, syslog=False,
                 stderr_on_line=False):
        self.binary, self.work, self.transport, self.telnet = binary, work, transport, telnet
        self.syslog = SystemLog(work) if syslog else None
        self.stderr_on_line = stderr_on_line
        self.proc = None
        self.caller_fd = None     # the caller's end (pty master or socket)
        self.caller_sock = None
        self.listener = None
        self.handle = None
        self.decoder = TelnetDecoder() if telnet else None
        self.caller = Terminal(CallerScreen, "cp437")
        self.sysop = Terminal(SysopScreen, "utf-8", console_rows) if console else None
        self.eof = threading.Event()
        self.stop = threading.Event()
        self.threads = []
        self.hung_up = False
        self.received = bytearray()  # the caller's bytes as they came, telnet and all
        self._child_fds = []
        if transport == "stdio":
            self.caller_fd, slave = pty.openpty()
            set_size(slave, LINES, COLUMNS)
            self._child_fds.append(slave)
            self.slave = slave
        elif transport == "socket":
            self.caller_sock, theirs = socket.socketpair()
            self._child_fds.append(theirs.detach())
            self.handle = self._child_fds[-1]
        elif transport == "tcp":
            self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.listener.bind(("127.0.0.1", 0))
            self.listener.listen(1)
            self.port = self.listener.getsockname()[1]
        elif transport == "unix":
            self.unix_path = work.file("bbs.sock")
            self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.listener.bind(self.unix_path)
            self.listener.listen(1)
        else:
            raise ValueError(transport)
        if console:
            self.console_fd, self.console_slave = pty.openpty()
            set_size(self.console_slave, console_rows, COLUMNS)
            self.console_tty = os.ttyname(self.console_slave)

    def resize_console(self, rows, cols=COLUMNS):
        """The sysop makes the console's window another size."""
        self.sysop.resize(rows, cols)
        set_size(self.console_slave, rows, cols)

    # -- starting and ending --

    def start(self, args, env=None):
        """Starts the door with `args`; "{fd}" in an argument is the
        inherited socket's number, "{port}" the listener's port, "{unix}"
        the Unix-domain path, "{console}" the console's terminal."""
        subst = {"fd": self.handle, "port": getattr(self, "port", None),
                 "unix": getattr(self, "unix_path", None), "console": getattr(self, "console_tty", None)}
        argv = [self.binary] + [a.format(**subst) for a in args]
        environment = dict(os.environ)
        environment.update({"TERM": "xterm-256color", "LANG": "C.UTF-8"})
        environment.update(env or {})
        self.stderr = open(self.work.file("door.err"), "wb")
        kwargs = dict(cwd=self.work.path, env=environment, stderr=self.stderr, pass_fds=self._child_fds)
        if self.transport == "stdio":
            argv, more = controlling_terminal(argv)
            kwargs.update(stdin=self.slave, stdout=self.slave, **more)
            if self.stderr_on_line:
                kwargs["stderr"] = self.slave
        else:
            kwargs.update(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, start_new_session=True)
        if self.syslog:
            argv = self.syslog.wrap(argv)
        self.started = time.monotonic()
        self.proc = subprocess.Popen(argv, **kwargs)
        try:
            self._connect()
        except BaseException:
            self.kill()
            raise
        return self

    def _connect(self):
        for fd in self._child_fds:
            os.close(fd)
        self._child_fds = []
        if self.listener is not None:
            self.listener.settimeout(5)
            try:
                self.caller_sock, _ = self.listener.accept()
            except socket.timeout:
                raise Failure("the door did not connect back within 5 s; stderr: %r" % self.stderr_text())
            self.listener.close()
            self.listener = None
        if self.caller_sock is not None:
            self.caller_fd = self.caller_sock.fileno()
        self._reader(self.caller_fd, self._caller_bytes)
        if self.sysop:
            self._reader(self.console_fd, self.sysop.feed)

    def _caller_bytes(self, data):
        self.received += data
        if self.decoder:
            data = self.decoder.decode(data)
        self.caller.feed(data)

    def _reader(self, fd, sink):
        def loop():
            while not self.stop.is_set():
                ready, _, _ = select.select([fd], [], [], 0.02)
                if not ready:
                    continue
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if not data:
                    break
                sink(data)
            if fd == self.caller_fd:
                self.eof.set()
        t = threading.Thread(target=loop, daemon=True)
        t.start()
        self.threads.append(t)

    def _stop_readers(self):
        self.stop.set()
        for t in self.threads:
            t.join(2)
        self.threads = []

    def stop_reading(self):
        """The caller reads nothing more (and stays connected)."""
        self._stop_readers()

    def hang_up(self):
        """The caller hangs up: the socket is closed, or the pty master."""
        self._stop_readers()
        self.hung_up = True
        if self.caller_sock is not None:
            try:
                self.caller_sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.caller_sock.close()
            self.caller_sock = None
        elif self.caller_fd is not None:
            os.close(self.caller_fd)
        self.caller_fd = None

    def terminate(self):
        self.proc.send_signal(signal.SIGTERM)

    def wait_exit(self, timeout):
        """The door's exit code; a Failure when it is still running after
        `timeout` seconds."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the door is still running after %.1f s" % timeout)

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        self._stop_readers()
        for fd in self._child_fds:
            os.close(fd)
        self._child_fds = []
        if self.caller_sock is not None:
            self.caller_sock.close()
            self.caller_sock = None
        elif self.caller_fd is not None and not self.hung_up:
            os.close(self.caller_fd)
        self.caller_fd = None
        if self.listener is not None:
            self.listener.close()
        if self.sysop:
            for fd in (self.console_fd, self.console_slave):
                try:
                    os.close(fd)
                except OSError:
                    pass
        if getattr(self, "stderr", None):
            self.stderr.close()
        if self.syslog:
            self.syslog.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    def stderr_text(self):
        return (self.work.read("door.err") or b"").decode("utf-8", "replace")

    # -- the caller's side --

    def send(self, keys):
        """Keys as the caller types them (bytes, or text in code page 437)."""
        if isinstance(keys, str):
            keys = keys.encode("cp437")
        if self.caller_sock is not None:
            self.caller_sock.sendall(keys)
        else:
            os.write(self.caller_fd, keys)

    def wait_for(self, condition, what, timeout=5, terminal=None):
        """Polls the screen until `condition(terminal)` holds; a Failure
        with the screen when `timeout` passes or the door has gone."""
        terminal = terminal or self.caller
        end = time.monotonic() + timeout
        while not condition(terminal):
            gone = self.proc.poll() is not None and self.eof.is_set()
            if gone or time.monotonic() > end:
                if condition(terminal):
                    return
                state = "running" if self.proc.poll() is None else "exited with %s" % self.proc.returncode
                raise Failure("%s did not appear within %.1f s (door %s); screen:\n%s\nstderr: %s"
                              % (what, timeout, state, terminal.dump(), self.stderr_text()))
            time.sleep(0.01)

    def wait_text(self, text, row=None, col=None, timeout=5, terminal=None):
        """Waits until `text` stands on the screen: at row and column when
        given, on the given row, or anywhere."""
        if row is not None and col is not None:
            cond = lambda t: t.text_at(row, col, len(text)) == text
            what = "%r at row %d column %d" % (text, row, col)
        elif row is not None:
            cond = lambda t: text in t.row(row)
            what = "%r on row %d" % (text, row)
        else:
            cond = lambda t: any(text in r for r in t.rows())
            what = repr(text)
        self.wait_for(cond, what, timeout, terminal)

    def wait_quiet(self, seconds=0.3, timeout=5):
        """Waits until the caller has received nothing for `seconds`."""
        end = time.monotonic() + timeout
        last = len(self.caller.raw)
        since = time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.02)
            now = len(self.caller.raw)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return
        raise Failure("the door kept sending for %.1f s" % timeout)


# ---- Playing a game ----------------------------------------------------------

CHOICE_PROMPTS = ("Put letter in Grid, Save or Discard ? (G S or D)  ?  ",
                  "Put letter in Grid or Save ? ( G or S )  ?  ",
                  "Use Saved letter / New letter / Discard letter? (S N or D) ? ",
                  "   Use Saved letter / New letter / ( S or N ) ? ")
WILDCARD_PROMPT = "Wildcard - User Choice ... Pick a letter ( A to Z )  "
SURE = "  Sure  (Y/N)   ? "


def cell_spot(column, row):
    """Screen row and column of grid cell (column "A".."E", row 1..5)."""
    return 5 + 2 * (row - 1), 29 + 5 * "ABCDE".index(column)


class Player:
    """The caller playing a game on the door's screen, one prompt at a time:
    every key is sent once the prompt that takes it stands on the screen."""

    def __init__(self, door):
        self.door = door
        self.number = 1       # the letter on offer
        self.held = None
        self.letter = None

    def _status(self, t):
        s = "Working on letter number : %d" % self.number
        return t.text_at(20, 40, len(s)) == s and t.text_at(20, 40 + len(s), 1) == " "

    def offer(self, wildcard="E"):
        """Waits for the next choice; a wildcard becomes `wildcard`.
        Returns the letter on offer."""
        def ready(t):
            r = t.row(18)
            return WILDCARD_PROMPT in r or (self._status(t) and any(p in r for p in CHOICE_PROMPTS))
        self.door.wait_for(ready, "the prompt for letter %d" % self.number)
        if WILDCARD_PROMPT in self.door.caller.row(18):
            check(self.door.caller.text_at(5, 11, 2) == " *", "a wildcard not shown as ' *'")
            self.door.send(wildcard)
            self.door.wait_for(lambda t: self._status(t) and any(p in t.row(18) for p in CHOICE_PROMPTS),
                               "the prompt after the wildcard")
        self.letter = self.door.caller.text_at(5, 12, 1)
        return self.letter

    def quit_at_once(self):
        """Begins a game from the menu and quits it at the first letter,
        answering both questions: the turn goes on to the score update."""
        self.door.send("3")
        self.offer()
        self.door.send("Q")
        self.door.wait_text("  Sure  (Y/N)   ? ", 18)
        self.door.send("Y")
        self.door.wait_text("Really Quit ? (Y/N)", 18)
        self.door.send("Y")

    def _sure(self, col):
        self.door.wait_text(SURE, 18, col)
        self.door.send("Y")

    def _grid(self, column, row, letter):
        self.door.wait_text("Grid Column (A-E)  ?  ", 18, 3)
        self.door.send(column)
        self.door.wait_text("Grid Row  (1-5) ? ", 18, 30)
        self.door.send(str(row))
        self._sure(55)
        r, c = cell_spot(column, row)
        self.door.wait_for(lambda t: t.text_at(r, c, 1) == letter and t.colours(r, c) == (13, 0),
                           "%s placed at row %d column %d" % (letter, r, c))

    def place_new(self, column, row):
        self.door.send("N" if self.held else "G")
        self._grid(column, row, self.letter)
        self.number += 1

    def place_held(self, column, row):
        self.door.send("S")
        self._sure(1)
        self._grid(column, row, self.held)
        self.held = None

    def hold(self):
        self.door.send("S")
        self._sure(1)
        self.held = self.letter
        self.number += 1
        self.door.wait_text(" " + self.held, 10, 11)

    def discard_new(self):
        self.door.send("D")
        if self.held:
            self.door.wait_text("Discard Saved letter or New letter  (S or N) ? ", 18, 3)
            self.door.send("N")
        self._sure(1)
        self.number += 1


# ---- Running a script's tests ------------------------------------------------

def run_tests(tests, parallel=False):
    """Runs each test function with (binary, source), one after the other
    or all at once; prints one line per test in order and the closing
    count; exits non-zero when any failed."""
    if len(sys.argv) < 3:
        print("usage: %s VORDA_BINARY SOURCE_DIR" % sys.argv[0])
        sys.exit(2)
    binary, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])

    def one(test):
        begun = time.monotonic()
        try:
            test(binary, source)
        except Exception as e:  # a failed check or anything unforeseen
            detail = str(e) if isinstance(e, Failure) else traceback.format_exc()
            return False, "FAIL %s (%.1f s): %s" % (test.__name__, time.monotonic() - begun, detail)
        return True, "ok   %s (%.1f s)" % (test.__name__, time.monotonic() - begun)

    if parallel:
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(tests)) as pool:
            results = pool.map(one, tests)
    else:
        results = map(one, tests)
    passed = failed = 0
    for ok, line in results:
        print(line)
        sys.stdout.flush()
        passed, failed = passed + ok, failed + (not ok)
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)
