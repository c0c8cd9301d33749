#!/usr/bin/python3
"""Figures of the built door with a caller on a real line, an inherited
socket (socketpair, --socket=FD) and a pseudo-terminal on standard I/O
(--stdio), measured in the same run beside an ideal door: a few lines of C,
built here with cc, that send the very screens the door sent, each in one
write(), and wait in poll(-1).  For each figure it prints the door's value,
the ideal door's, their ratio and the goal:

- the time from the start to the full first screen (the median of a few
  starts);
- from a caller's key that draws a new screen (the instructions and the
  standings page) to the first byte of the answer, median and worst, and
  the same for a game key;
- the door's CPU per such key (the scheduler's count in
  /proc/PID/schedstat, nanosecond resolution);
- CPU used and wake-ups per second while waiting at the main menu and at a
  game prompt (/proc/PID/stat, /proc/PID/schedstat and the context
  switches of /proc/PID/status);
- write() calls for the title screen with its menu, the instructions and
  the standings page (syscw of /proc/PID/io; on a socket, strace);
- the peak memory (VmHWM) and the private memory (RssAnon);
- the same key round trip through cat, which answers each byte at once:
  what this harness and the kernel add to every latency.

Usage: bench/bench_door.py VORDA_BINARY [SOURCE_DIR] [--seconds=N] [--keys=N] [--starts=N] [--gap=MS]
(SOURCE_DIR defaults to the repository holding this script; N, the length
of each waiting period, to 10 seconds; the keys of each kind to 100; the
starts to 5; the quiet before each key to 20 ms.)
"""

import os
import pty
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from doorlib import Workdir, controlling_terminal, make_week, set_size  # noqa: E402

CLOCK_TICK = os.sysconf("SC_CLK_TCK")
MENU_END = b"Your Choice ?"
GAME_MENU_END = b"(G S or D)"
GRID_PROMPT = b"Grid Column (A-E)"
SURE_PROMPT = b"Sure  (Y/N)   ? "

# The ideal door: the first screen in one write(), then for every byte
# that comes the screen the door answered it with, in one write(); in
# between it sleeps in poll(-1).  screens.h holds the screens.
IDEAL_DOOR_C = r"""
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>
#include "screens.h"

int main(int argc, char **argv) {
  int in = 0, out = 1;
  if (argc > 1 && strncmp(argv[1], "--socket=", 9) == 0) in = out = atoi(argv[1] + 9);
  struct termios raw;
  if (tcgetattr(in, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(in, TCSANOW, &raw);
  }
  if (write(out, first_screen, sizeof first_screen - 1) < 0) return 0;
  for (;;) {
    struct pollfd p = {in, POLLIN, 0};
    unsigned char key;
    if (poll(&p, 1, -1) < 0) continue;
    if (read(in, &key, 1) != 1) return 0;
    for (int i = 0; i < answer_count; ++i)
      if (answers[i].key == key && write(out, answers[i].bytes, answers[i].size) < 0) return 0;
  }
}
"""


def proc_stat(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / CLOCK_TICK  # ms


def sched_ns(pid):
    return int(open("/proc/%d/schedstat" % pid).read().split()[0])


def status(pid, key):
    for line in open("/proc/%d/status" % pid):
        if line.startswith(key + ":"):
            return int(line.split()[1])
    raise KeyError(key)


def switches(pid):
    return status(pid, "voluntary_ctxt_switches") + status(pid, "nonvoluntary_ctxt_switches")


def syscw(pid):
    for line in open("/proc/%d/io" % pid):
        if line.startswith("syscw:"):
            return int(line.split()[1])
    raise KeyError("syscw")


class Door:
    """VORDA or the ideal door: the program and how it is given its caller."""

    def __init__(self, name, binary, work, is_vorda):
        self.name, self.binary, self.work, self.is_vorda = name, binary, work, is_vorda

    def argv(self, transport, fd=None):
        if transport == "socket":
            extra = [self.work.door32(2, fd)] if self.is_vorda else []
            return [self.binary, "--socket=%d" % fd] + extra
        return [self.binary, "--stdio", self.work.door_sys("COM1:")] if self.is_vorda else [self.binary]


class Caller:
    """A door with a caller on `transport` ("socket" or "pty"), read
    without any terminal emulation so that timings stay the door's."""

    def __init__(self, door, transport, wrapper=()):
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        kwargs = dict(cwd=door.work.path, env=env, stderr=subprocess.DEVNULL)
        if transport == "socket":
            self.sock, theirs = socket.socketpair()
            fd = theirs.detach()
            self.door_fd = fd
            argv = door.argv("socket", fd)
            kwargs.update(pass_fds=[fd], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          start_new_session=True)
            child = [fd]
        else:
            self.sock = None
            self.master, slave = pty.openpty()
            set_size(slave, 25, 80)
            argv, more = controlling_terminal(door.argv("pty"))
            kwargs.update(stdin=slave, stdout=slave, **more)
            child = [slave]
        self.fd = self.sock.fileno() if self.sock else self.master
        self.started = time.perf_counter()
        self.proc = subprocess.Popen(list(wrapper) + argv, **kwargs)
        for fd in child:
            os.close(fd)
        self.received = bytearray()

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return b""
        data = self.sock.recv(65536) if self.sock else os.read(self.fd, 65536)
        self.received += data
        return data

    def read_until(self, marker, timeout=10, start=None):
        """Reads until `marker` has come after byte `start` of what was
        received (by default, after what was read before); the moment it
        came."""
        start = len(self.received) if start is None else start
        end = time.perf_counter() + timeout
        while self.received.find(marker, max(0, start - len(marker))) < 0:
            if time.perf_counter() > end:
                raise RuntimeError("no %r within %d s" % (marker, timeout))
            self.read(0.5)
        return time.perf_counter()

    def drain(self, quiet=0.3):
        while self.read(quiet):
            pass

    def send(self, data):
        if self.sock:
            self.sock.sendall(data)
        else:
            os.write(self.fd, data)

    def key_latency(self, key, marker, gap=0.0):
        """Seconds from sending `key` to the first byte of the answer, and
        the answer's bytes up to and including `marker`.  The key is sent
        after `gap` seconds of quiet, as a caller types."""
        if gap:
            self.drain(gap)
        start = len(self.received)
        sent = time.perf_counter()
        self.send(key)
        while not self.read(5):
            if time.perf_counter() - sent > 5:
                raise RuntimeError("no answer to %r" % key)
        first = time.perf_counter()
        self.read_until(marker, start=start)
        end = self.received.find(marker, start) + len(marker)
        return first - sent, bytes(self.received[start:end])

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.sock:
            self.sock.close()
        else:
            os.close(self.master)


def idle(pid, seconds):
    """CPU (stat ms, schedstat ms) and wake-ups per second over `seconds`
    of waiting."""
    cpu0, ns0, sw0 = proc_stat(pid), sched_ns(pid), switches(pid)
    time.sleep(seconds)
    return proc_stat(pid) - cpu0, (sched_ns(pid) - ns0) / 1e6, (switches(pid) - sw0) / seconds


def screens_writes(caller, count):
    """write() calls for the title screen with its menu, the instructions
    and the standings page; `count()` is the door's count so far."""
    caller.read_until(MENU_END)
    caller.drain()
    out = {"writes title": count()}
    for key, name in ((b"1", "writes instructions"), (b"2", "writes standings")):
        before = count()
        caller.send(key)
        caller.read_until(MENU_END)
        caller.drain()
        out[name] = count() - before
    return out


def first_screen(door, transport, starts):
    """Milliseconds from the start to the first full screen, the median of
    `starts` starts, and that screen's bytes."""
    times, screen = [], b""
    for i in range(starts):
        caller = Caller(door, transport)
        try:
            at_menu = caller.read_until(MENU_END)
            times.append((at_menu - caller.started) * 1000)
            screen = bytes(caller.received[:caller.received.find(MENU_END) + len(MENU_END)])
        finally:
            caller.close()
    return statistics.median(times), screen


def measure(door, transport, seconds, keys, starts, gap):
    """Every figure of one door on one transport, and the screens it sent
    (the first one, and its answer to each key)."""
    figures, answers = {}, {}
    figures["first screen"], first = first_screen(door, transport, starts)
    caller = Caller(door, transport)
    try:
        pid = caller.proc.pid
        caller.read_until(MENU_END)
        caller.drain()
        cpu, sched, wakes = idle(pid, seconds)
        figures.update({"cpu menu": cpu, "sched menu": sched, "wakes menu": wakes})

        menu_keys = []
        ns0 = sched_ns(pid)
        for i in range(keys):
            for key in (b"1", b"2"):
                latency, answers[key] = caller.key_latency(key, MENU_END, gap)
                menu_keys.append(latency)
        figures["cpu per menu key"] = (sched_ns(pid) - ns0) / 1e6 / len(menu_keys)
        figures["key menu"] = statistics.median(menu_keys) * 1000
        figures["key menu worst"] = max(menu_keys) * 1000

        _, answers[b"3"] = caller.key_latency(b"3", GAME_MENU_END)
        caller.drain(0.1)
        latency, answers[b"G"] = caller.key_latency(b"G", GRID_PROMPT)
        game_keys = [latency]
        ns0 = sched_ns(pid)
        for i in range(keys):
            for key, marker in ((b"Q", SURE_PROMPT), (b"N", GRID_PROMPT)):
                latency, answers[key] = caller.key_latency(key, marker, gap)
                game_keys.append(latency)
        figures["cpu per game key"] = (sched_ns(pid) - ns0) / 1e6 / (len(game_keys) - 1)
        figures["key game"] = statistics.median(game_keys) * 1000
        caller.drain()
        cpu, sched, wakes = idle(pid, seconds)
        figures.update({"cpu game": cpu, "sched game": sched, "wakes game": wakes})
        figures["peak memory"] = status(pid, "VmHWM") / 1024.0
        figures["anonymous memory"] = status(pid, "RssAnon") / 1024.0
    finally:
        caller.close()

    # write() calls: syscw counts write(2) on the pseudo-terminal; a
    # socket's send(2) is not in syscw, so those are counted by strace.
    if transport == "pty":
        caller = Caller(door, transport)
        try:
            figures.update(screens_writes(caller, lambda: syscw(caller.proc.pid)))
        finally:
            caller.close()
    elif shutil.which("strace"):
        log = door.work.file("strace.log")
        caller = Caller(door, transport,
                        wrapper=["strace", "-f", "-qq", "-e", "trace=write,writev,send,sendto,sendmsg",
                                 "-e", "signal=none", "-o", log])
        try:
            def sends():
                time.sleep(0.05)
                with open(log) as f:
                    return sum(1 for line in f if "(%d," % caller.door_fd in line)
            figures.update(screens_writes(caller, sends))
        finally:
            caller.close()
    return figures, first, answers


def c_bytes(data):
    return '"' + "".join("\\x%02x" % b for b in data) + '"'


def build_ideal(first, answers, directory):
    """Builds the ideal door with VORDA's screens; its path."""
    with open(os.path.join(directory, "screens.h"), "w") as f:
        f.write("static const char first_screen[] = %s;\n" % c_bytes(first))
        f.write("static const struct { unsigned char key; const char *bytes; unsigned long size; } answers[] = {\n")
        for key, data in answers.items():
            f.write("  {%d, %s, %d},\n" % (key[0], c_bytes(data), len(data)))
        f.write("};\nstatic const int answer_count = %d;\n" % len(answers))
    source = os.path.join(directory, "ideal_door.c")
    with open(source, "w") as f:
        f.write(IDEAL_DOOR_C)
    binary = os.path.join(directory, "ideal_door")
    cc = os.environ.get("CC", "cc")
    subprocess.run([cc, "-O2", "-o", binary, source], check=True)
    return binary


def floor(transport, count=201):
    """The same key round trip through cat, which answers each byte at
    once: what this harness and the kernel add to every figure above."""
    if transport == "socket":
        mine, theirs = socket.socketpair()
        proc = subprocess.Popen(["cat"], stdin=theirs, stdout=theirs)
        theirs.close()
        send, recv = mine.sendall, lambda: mine.recv(65536)
    else:
        master, slave = pty.openpty()
        tty.setraw(slave)
        proc = subprocess.Popen(["cat"], stdin=slave, stdout=slave)
        os.close(slave)
        send, recv = (lambda b: os.write(master, b)), (lambda: os.read(master, 65536))
    times = []
    for i in range(count):
        t = time.perf_counter()
        send(b"x")
        recv()
        times.append(time.perf_counter() - t)
    proc.kill()
    proc.wait()
    if transport == "socket":
        mine.close()
    else:
        os.close(master)
    return statistics.median(times) * 1000


# key, label, unit, goal: ("ratio", x) is at most x times the ideal door,
# ("under", x) an absolute bound, None no goal.
ROWS = [
    ("first screen", "start to the full first screen, median", "ms", ("ratio", 1.2)),
    ("key menu", "new-screen key to the first byte, median", "ms", ("ratio", 1.2)),
    ("key menu worst", "new-screen key to the first byte, worst", "ms", None),
    ("key game", "game key to the first byte, median", "ms", ("ratio", 1.2)),
    ("cpu per menu key", "CPU per new-screen key (schedstat)", "ms", ("ratio", 1.5)),
    ("cpu per game key", "CPU per game key (schedstat)", "ms", ("ratio", 1.5)),
    ("peak memory", "peak memory (VmHWM)", "MB", ("under", 2.5)),
    ("anonymous memory", "private memory (RssAnon)", "MB", ("at most", 0.14)),
    ("cpu menu", "CPU waiting at the menu (stat)", "ms", ("under", 2)),
    ("sched menu", "CPU waiting at the menu (schedstat)", "ms", ("under", 2)),
    ("wakes menu", "wake-ups per second at the menu", "/s", ("under", 1)),
    ("cpu game", "CPU waiting at a game prompt (stat)", "ms", ("under", 2)),
    ("sched game", "CPU waiting at a game prompt (schedstat)", "ms", ("under", 2)),
    ("wakes game", "wake-ups per second at a game prompt", "/s", ("under", 1)),
    ("writes title", "write() calls: title screen with menu", "", ("under", 2)),
    ("writes instructions", "write() calls: instructions screen", "", ("under", 2)),
    ("writes standings", "write() calls: standings page", "", ("under", 2)),
    ("key floor", "a key's round trip through cat, median", "ms", None),
]

FORMATS = {"ms": "%.3f", "/s": "%.2f", "MB": "%.2f", "": "%d"}


def option(name, default):
    for a in sys.argv[1:]:
        if a.startswith("--%s=" % name):
            return float(a.split("=", 1)[1])
    return default


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        print("usage: bench/bench_door.py VORDA_BINARY [SOURCE_DIR] [--seconds=N] [--keys=N] [--starts=N] [--gap=MS]")
        sys.exit(2)
    seconds = option("seconds", 10.0)
    keys = int(option("keys", 100))
    starts = int(option("starts", 5))
    gap = option("gap", 20) / 1000.0
    binary = os.path.abspath(args[0])
    source = os.path.abspath(args[1] if len(args) > 1 else os.path.join(HERE, ".."))
    transports = ("socket", "pty")

    work = Workdir(source, games_per_day=1)
    build_dir = tempfile.mkdtemp(prefix="vorda-ideal-")
    try:
        make_week(binary, work)
        vorda = Door("VORDA", binary, work, True)
        results = {}
        for t in transports:
            results[("VORDA", t)], first, answers = measure(vorda, t, seconds, keys, starts, gap)
            if t == "socket":
                ideal = Door("ideal", build_ideal(first, answers, build_dir), work, False)
        for t in transports:
            results[("ideal", t)], _, _ = measure(ideal, t, seconds, keys, starts, gap)
            results[("VORDA", t)]["key floor"] = results[("ideal", t)]["key floor"] = floor(t)
    finally:
        work.cleanup()
        shutil.rmtree(build_dir, ignore_errors=True)

    print("%d keys of each kind, %g ms apart; %d starts; %g s of waiting each" % (keys, gap * 1000, starts, seconds))
    head = "%-42s" % "figure"
    for t in transports:
        head += " %10s %10s %6s" % ("VORDA " + t, "ideal", "ratio")
    print(head + "  goal")
    for key, label, unit, goal in ROWS:
        line = "%-42s" % label
        for t in transports:
            mine, best = results[("VORDA", t)].get(key), results[("ideal", t)].get(key)
            for value in (mine, best):
                line += " %10s" % ("n/a" if value is None else (FORMATS[unit] % value) + (" " + unit if unit else ""))
            line += " %6s" % ("%.2f" % (mine / best) if mine is not None and best else "")
        if goal:
            kind, bound = goal
            line += "  " + ("ratio at most %g" % bound if kind == "ratio" else "%s %g %s" % (kind, bound, unit))
        print(line.rstrip())


if __name__ == "__main__":
    main()
