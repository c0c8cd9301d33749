#!/usr/bin/python3
"""Figures of the built door with a caller on a real line, an inherited
socket (socketpair, --socket=FD) and a pseudo-terminal on standard I/O
(--stdio), measured in the same run beside an ideal door: a few lines of C,
built here with cc, that send the very screens the door sent, each in one
write(), and wait in poll(-1).  For each figure it prints the door's value,
the ideal door's, their ratio with its spread and the goal:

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
  the standings page, and the system calls a new-screen key costs (strace;
  without it, the writes on a pseudo-terminal from syscw of /proc/PID/io);
- the peak memory (VmHWM) and the private memory (RssAnon);
- the same key round trip through cat, which answers each byte at once:
  what this harness and the kernel add to every latency.

The two doors are measured interleaved, so that a change in the machine's
load cannot favour one of them: the run is made of rounds, each round
measures both doors on each transport (the transports' order and the doors'
order alternate from round to round), the starts alternate between the
doors, and the keys go in blocks, a block to one door's caller, the next to
the other's, both callers live.  A figure is the median over the rounds of
each round's value; the ratio is the median of the rounds' ratios, printed
with their spread (lowest to highest).  The waiting figures and the write()
counts do not depend on the load and are measured once, both doors waiting
side by side.  Every answer the ideal door sends is checked against the
door's own.

Each round is played in two placements, one after the other (their order
alternating): where the scheduler puts the processes, as on a sysop's host,
and pinned, both doors on one CPU and the harness on another, so that both
meet the same path between the harness and the door at every key.  The
goals apply to the unpinned figures; the pinned ones are printed beside
them, and each goal is printed with "met" or "not met".

Usage: bench/bench_door.py VORDA_BINARY [SOURCE_DIR] [--rounds=N] [--keys=N]
       [--block=N] [--starts=N] [--gap=MS] [--seconds=N] [--cpus=H,D|none]
(SOURCE_DIR defaults to the repository holding this script; the rounds to
5; the keys of each kind per door and transport to 200, shared among the
rounds; the keys of each kind in a block to 5; the starts of each door per
round and transport to 3; the quiet before each key to 20 ms; the length of
each waiting period to 10 seconds; the harness's CPU and the doors' for
the pinned rounds to two this process may use, CPU 0 last, or none to play
the unpinned rounds alone.)
"""

import os
import pty
import re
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
from doorlib import Workdir, make_week, set_size  # noqa: E402

CLOCK_TICK = os.sysconf("SC_CLK_TCK")
MENU_END = b"Your Choice ?"
GAME_MENU_END = b"(G S or D)"
GRID_PROMPT = b"Grid Column (A-E)"
SURE_PROMPT = b"Sure  (Y/N)   ? "
# The keys measured: on the main menu, the instructions and the standings
# page, each a new screen; in the game, the question whether to quit and the
# answer no, which brings the grid's prompt back.
MENU_KEYS = ((b"1", MENU_END), (b"2", MENU_END))
GAME_KEYS = ((b"Q", SURE_PROMPT), (b"N", GRID_PROMPT))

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


# The CPUs the harness and the doors run on in a pinned round (--cpus=H,D):
# every door, the ideal one and cat too, on CPU D, the harness on CPU H.
# Unpinned, each process lands where the scheduler puts it at its start, as
# on a sysop's host, and a door that happens to land on a CPU farther from
# the harness's (across the host's caches, under a virtual machine) pays for
# it in every figure of its round, whatever its own code does; pinned, both
# doors meet the same placement.  CPUS is the placement of the round being
# played (None: unpinned).
CPUS = None
# The CPUs this process may use, as it started.
ALLOWED = os.sched_getaffinity(0)


def place(cpus):
    """Plays the rounds that follow pinned to `cpus` (harness, doors), or
    unpinned with None."""
    global CPUS
    CPUS = cpus
    os.sched_setaffinity(0, {cpus[0]} if cpus else ALLOWED)


class DoorCpu:
    """While it lasts, the harness runs on the doors' CPU, so that what it
    starts begins there (a child inherits its parent's CPUs)."""

    def __enter__(self):
        if CPUS:
            os.sched_setaffinity(0, {CPUS[1]})

    def __exit__(self, *exc):
        if CPUS:
            os.sched_setaffinity(0, {CPUS[0]})


def choose_cpus(text):
    """The (harness, doors) CPUs from --cpus=H,D, "none" for no pinning, or
    by default two of the CPUs this harness may use, CPU 0 (where most
    interrupts go) the last choice."""
    if text == "none":
        return None
    if text:
        parts = text.split(",")
        if len(parts) != 2 or not all(p.isdigit() for p in parts):
            sys.exit("--cpus takes two CPU numbers, the harness's and the doors' (as in --cpus=1,2), or none")
        return int(parts[0]), int(parts[1])
    allowed = sorted(os.sched_getaffinity(0), key=lambda c: (c == 0, c))
    return (allowed[0], allowed[1]) if len(allowed) >= 2 else None


class Spawned:
    """A door started by posix_spawn in a session of its own (a Popen's
    poll, wait, send_signal and kill), from `cwd`, its descriptors 0, 1 and
    2 opened from `stdio` (paths; the first terminal a session leader opens
    becomes its controlling terminal, as BBS software sets a door up) and
    the descriptors `keep` inherited.  No program runs in between and the
    harness is not forked, so a start's time is the door's own."""

    def __init__(self, argv, cwd, env, stdio, keep=()):
        actions = [(os.POSIX_SPAWN_OPEN, 0, stdio[0], os.O_RDWR, 0),
                   (os.POSIX_SPAWN_OPEN, 1, stdio[1], os.O_RDWR, 0) if stdio[1] != stdio[0]
                   else (os.POSIX_SPAWN_DUP2, 0, 1),
                   (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)]
        for fd in keep:
            os.set_inheritable(fd, True)
        here = os.getcwd()
        os.chdir(cwd)  # posix_spawn has no working directory of its own here
        try:
            with DoorCpu():
                self.pid = os.posix_spawnp(argv[0], argv, env, file_actions=actions, setsid=True)
        finally:
            os.chdir(here)
        self.returncode = None

    def poll(self):
        if self.returncode is None:
            pid, code = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.returncode = code
        return self.returncode

    def wait(self, timeout=None):
        end = None if timeout is None else time.perf_counter() + timeout
        while self.poll() is None:
            if end is not None and time.perf_counter() > end:
                raise subprocess.TimeoutExpired(str(self.pid), timeout)
            time.sleep(0.005)
        return self.returncode

    def send_signal(self, sig):
        if self.returncode is None:
            os.kill(self.pid, sig)

    def kill(self):
        self.send_signal(signal.SIGKILL)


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
        self.door, self.transport = door, transport
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        if transport == "socket":
            self.sock, theirs = socket.socketpair()
            fd = theirs.detach()
            self.door_fd = fd
            argv, stdio, keep = door.argv("socket", fd), ("/dev/null", "/dev/null"), [fd]
        else:
            self.sock = None
            self.master, slave = pty.openpty()
            set_size(slave, 25, 80)
            fd = slave
            argv, stdio, keep = door.argv("pty"), (os.ttyname(slave),) * 2, []
        self.fd = self.sock.fileno() if self.sock else self.master
        self.started = time.perf_counter()
        self.proc = Spawned(list(wrapper) + argv, door.work.path, env, stdio, keep)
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
        while self.received.find(marker, start) < 0:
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


def idle(pids, seconds):
    """CPU (stat ms, schedstat ms) and wake-ups per second of each of
    `pids` over the same `seconds` of waiting."""
    before = [(proc_stat(p), sched_ns(p), switches(p)) for p in pids]
    time.sleep(seconds)
    return [(proc_stat(p) - cpu0, (sched_ns(p) - ns0) / 1e6, (switches(p) - sw0) / seconds)
            for p, (cpu0, ns0, sw0) in zip(pids, before)]


def shown(caller, marker, start=0):
    """What the caller received from byte `start` up to and including the
    first `marker` after it."""
    return bytes(caller.received[start:caller.received.find(marker, start) + len(marker)])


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


def traced_counts(door, transport, keys=10):
    """The write() calls of the first screens on `transport`, and the
    system calls per new-screen key (strace; without it, only the writes on
    a pseudo-terminal, from syscw of /proc/PID/io)."""
    if not shutil.which("strace"):
        if transport != "pty":
            return {}
        caller = Caller(door, transport)
        try:
            return screens_writes(caller, lambda: syscw(caller.proc.pid))
        finally:
            caller.close()
    log = door.work.file("strace.log")
    caller = Caller(door, transport, wrapper=["strace", "-f", "-qq", "-e", "signal=none", "-o", log])
    fd = caller.door_fd if transport == "socket" else 1
    writes = re.compile(r"^\d+\s+(write|writev|send|sendto|sendmsg)\(%d," % fd, re.M)

    def traced():
        time.sleep(0.05)
        with open(log) as f:
            return f.read()
    try:
        out = screens_writes(caller, lambda: len(writes.findall(traced())))
        before = traced().count("\n")
        for _ in range(keys):
            for key, marker in MENU_KEYS:
                caller.key_latency(key, marker, 0.05)
        caller.drain(0.1)
        out["calls menu key"] = (traced().count("\n") - before) / (keys * len(MENU_KEYS))
        return out
    finally:
        caller.close()


def capture(door, transport):
    """The door's first screen on `transport` and its answer to each key
    the benchmark sends: what the ideal door is built to send."""
    caller = Caller(door, transport)
    answers = {}
    try:
        caller.read_until(MENU_END)
        first = shown(caller, MENU_END)
        caller.drain()
        for key, marker in MENU_KEYS + ((b"3", GAME_MENU_END), (b"G", GRID_PROMPT)) + GAME_KEYS:
            _, answers[key] = caller.key_latency(key, marker, 0.1)
    finally:
        caller.close()
    return first, answers


def start_times(doors, transport, count, screens):
    """Milliseconds from the start to the first full screen of each door,
    the median of `count` starts each, the doors taking turns; every first
    screen is checked against the door's own."""
    times = [[] for _ in doors]
    for _ in range(count):
        for k, door in enumerate(doors):
            caller = Caller(door, transport)
            try:
                at_menu = caller.read_until(MENU_END)
                times[k].append((at_menu - caller.started) * 1000)
                screens.check(door, transport, "first screen", shown(caller, MENU_END))
            finally:
                caller.close()
    return [statistics.median(t) for t in times]


def key_block(caller, keys, count, gap, screens):
    """`count` times each of `keys` (key, the answer's end) on one caller:
    each key's time to the answer's first byte, and the door's CPU for
    them all (nanoseconds)."""
    pid = caller.proc.pid
    ns0 = sched_ns(pid)
    latencies = []
    for _ in range(count):
        for key, marker in keys:
            latency, answer = caller.key_latency(key, marker, gap)
            screens.check(caller.door, caller.transport, key, answer)
            latencies.append(latency)
    caller.drain(gap)  # the work the door does after the last answer's bytes
    return latencies, sched_ns(pid) - ns0


def interleaved(callers, keys, count, block, gap, screens, figures, name):
    """`count` times each of `keys` on every caller, in blocks of `block`
    that go to the callers in turn: each door's median time to the first
    byte, its worst, and its CPU per key."""
    latencies = [[] for _ in callers]
    ns = [0] * len(callers)
    done = 0
    while done < count:
        n = min(block, count - done)
        for k, caller in enumerate(callers):
            times, used = key_block(caller, keys, n, gap, screens)
            latencies[k] += times
            ns[k] += used
        done += n
    for k in range(len(callers)):
        figures[k]["key " + name] = statistics.median(latencies[k]) * 1000
        figures[k]["key %s worst" % name] = max(latencies[k]) * 1000
        figures[k]["cpu per %s key" % name] = ns[k] / 1e6 / len(latencies[k])


def waiting(callers, seconds, figures, name):
    for k, (cpu, sched, wakes) in enumerate(idle([c.proc.pid for c in callers], seconds)):
        figures[k].update({"cpu " + name: cpu, "sched " + name: sched, "wakes " + name: wakes})


def play_round(doors, transport, keys, block, gap, seconds, screens):
    """One round on one transport with a live caller on each door: the keys
    in interleaved blocks, then (with `seconds`) the waiting figures of the
    doors side by side, then the memory; each door's figures."""
    callers = []
    figures = [{} for _ in doors]
    try:
        for door in doors:
            callers.append(Caller(door, transport))
        for caller in callers:
            caller.read_until(MENU_END)
            caller.drain()
        if seconds:
            waiting(callers, seconds, figures, "menu")
        interleaved(callers, MENU_KEYS, keys, block, gap, screens, figures, "menu")
        for caller in callers:
            for key, marker in ((b"3", GAME_MENU_END), (b"G", GRID_PROMPT)):
                caller.drain(0.1)
                _, answer = caller.key_latency(key, marker)
                screens.check(caller.door, transport, key, answer)
        interleaved(callers, GAME_KEYS, keys, block, gap, screens, figures, "game")
        for caller in callers:
            caller.drain()
        if seconds:
            waiting(callers, seconds, figures, "game")
        for k, caller in enumerate(callers):
            figures[k]["peak memory"] = status(caller.proc.pid, "VmHWM") / 1024.0
            figures[k]["anonymous memory"] = status(caller.proc.pid, "RssAnon") / 1024.0
    finally:
        for caller in callers:
            caller.close()
    return figures


class Screens:
    """The door's screens on each transport, and every screen a door sent
    that differs from them."""

    def __init__(self):
        self.expected = {}
        self.checked = 0
        self.differ = {}

    def check(self, door, transport, what, got):
        self.checked += 1
        if got != self.expected[transport][what]:
            self.differ[(door.name, transport, what)] = self.differ.get((door.name, transport, what), 0) + 1

    def report(self):
        if not self.differ:
            return "every screen the two doors sent was the door's own, byte for byte (%d checked)" % self.checked
        return "SCREENS DIFFER: " + "; ".join(
            "%s on %s, answer to %r: %d times" % (name, t, what, n) for (name, t, what), n in sorted(self.differ.items()))


def c_bytes(data):
    return '"' + "".join("\\x%02x" % b for b in data) + '"'


def build_ideal(first, answers, directory, name):
    """Builds the ideal door with VORDA's screens; its path."""
    directory = os.path.join(directory, name)
    os.mkdir(directory)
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


def floor(transport, gap, count=101):
    """The same key round trip through cat, which answers each byte at
    once, each key after `gap` seconds of quiet as the doors' keys are:
    what this harness and the kernel add to every figure above."""
    if transport == "socket":
        mine, theirs = socket.socketpair()
        with DoorCpu():
            proc = subprocess.Popen(["cat"], stdin=theirs, stdout=theirs)
        theirs.close()
        send, recv = mine.sendall, lambda: mine.recv(65536)
    else:
        master, slave = pty.openpty()
        tty.setraw(slave)
        with DoorCpu():
            proc = subprocess.Popen(["cat"], stdin=slave, stdout=slave)
        os.close(slave)
        send, recv = (lambda b: os.write(master, b)), (lambda: os.read(master, 65536))
    times = []
    for i in range(count):
        time.sleep(gap)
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
# ("under", x) and ("at most", x) an absolute bound, None no goal.  A goal
# is met when the door's unpinned figure meets it on both transports.
ROWS = [
    ("first screen", "start to the full first screen, median", "ms", ("ratio", 1.1)),
    ("key menu", "new-screen key to the first byte, median", "ms", ("ratio", 1.1)),
    ("key menu worst", "new-screen key to the first byte, worst", "ms", None),
    ("key game", "game key to the first byte, median", "ms", ("ratio", 1.1)),
    ("cpu per menu key", "CPU per new-screen key (schedstat)", "ms", ("ratio", 1.25)),
    ("cpu per game key", "CPU per game key (schedstat)", "ms", ("ratio", 1.25)),
    ("peak memory", "peak memory (VmHWM)", "MB", ("at most", 1.4)),
    ("anonymous memory", "private memory (RssAnon)", "MB", ("at most", 0.10)),
    ("cpu menu", "CPU waiting at the menu (stat)", "ms", ("under", 2)),
    ("sched menu", "CPU waiting at the menu (schedstat)", "ms", ("under", 2)),
    ("wakes menu", "wake-ups per second at the menu", "/s", ("under", 1)),
    ("cpu game", "CPU waiting at a game prompt (stat)", "ms", ("under", 2)),
    ("sched game", "CPU waiting at a game prompt (schedstat)", "ms", ("under", 2)),
    ("wakes game", "wake-ups per second at a game prompt", "/s", ("under", 1)),
    ("writes title", "write() calls: title screen with menu", "", ("at most", 1)),
    ("writes instructions", "write() calls: instructions screen", "", ("at most", 1)),
    ("writes standings", "write() calls: standings page", "", ("at most", 1)),
    ("calls menu key", "system calls per new-screen key (strace)", "", None),
    ("key floor", "a key's round trip through cat, median", "ms", None),
]

FORMATS = {"ms": "%.3f", "/s": "%.2f", "MB": "%.2f", "": "%g"}
# Figures whose worst case is the point: over the rounds, the highest.
WORST = {"key menu worst", "key game worst"}


def text_option(name, default):
    for a in sys.argv[1:]:
        if a.startswith("--%s=" % name):
            return a.split("=", 1)[1]
    return default


def option(name, default):
    text = text_option(name, None)
    return default if text is None else float(text)


def summary(rounds, key):
    """The door's value, the ideal door's and the ratio (the median of the
    rounds' ratios) with the rounds' lowest and highest ratio."""
    mine = [r[0][key] for r in rounds if key in r[0]]
    best = [r[1][key] for r in rounds if key in r[1]]
    ratios = [r[0][key] / r[1][key] for r in rounds if key in r[0] and r[1].get(key)]
    pick = max if key in WORST else statistics.median
    return (pick(mine) if mine else None, pick(best) if best else None,
            statistics.median(ratios) if ratios else None, (min(ratios), max(ratios)) if ratios else None)


def meets(goal, ratio, value):
    """Whether one transport's figure meets `goal`; None when it was not
    measured."""
    kind, bound = goal
    figure = ratio if kind == "ratio" else value
    if figure is None:
        return None
    return figure < bound if kind == "under" else figure <= bound


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        print("usage: bench/bench_door.py VORDA_BINARY [SOURCE_DIR] [--rounds=N] [--keys=N] [--block=N]"
              " [--starts=N] [--gap=MS] [--seconds=N] [--cpus=H,D|none]")
        sys.exit(2)
    rounds = max(1, int(option("rounds", 5)))
    keys = int(option("keys", 200))
    per_round = max(1, keys // rounds)
    block = max(1, int(option("block", 5)))
    starts = max(1, int(option("starts", 3)))
    gap = option("gap", 20) / 1000.0
    seconds = option("seconds", 10.0)
    binary = os.path.abspath(args[0])
    source = os.path.abspath(args[1] if len(args) > 1 else os.path.join(HERE, ".."))
    transports = ("socket", "pty")
    pinned = choose_cpus(text_option("cpus", ""))
    if pinned and not set(pinned) <= ALLOWED:
        print("--cpus=%d,%d: this process may not run on both; no round is pinned" % pinned)
        pinned = None
    # The placements each round is played in: unpinned first, the one the
    # goals apply to.
    placements = [None] + ([pinned] if pinned else [])

    work = Workdir(source, games_per_day=1)
    build_dir = tempfile.mkdtemp(prefix="vorda-ideal-")
    screens = Screens()
    # Per placement and transport: each round's figures as (the door's, the
    # ideal door's).
    results = [{t: [] for t in transports} for _ in placements]
    once = {t: ({}, {}) for t in transports}
    try:
        make_week(binary, work)
        vorda = Door("VORDA", binary, work, True)
        ideal = {}
        for t in transports:
            first, answers = capture(vorda, t)
            screens.expected[t] = dict(answers, **{"first screen": first})
            ideal[t] = Door("ideal", build_ideal(first, answers, build_dir, t), work, False)
        for r in range(rounds):
            for p in (range(len(placements)) if r % 2 == 0 else reversed(range(len(placements)))):
                place(placements[p])
                for t in (transports if r % 2 == 0 else transports[::-1]):
                    doors = [vorda, ideal[t]] if r % 2 == 0 else [ideal[t], vorda]
                    mine = 0 if doors[0] is vorda else 1
                    wait = seconds if r == 0 and p == 0 else 0
                    figures = play_round(doors, t, per_round, block, gap, wait, screens)
                    for k, ms in enumerate(start_times(doors, t, starts, screens)):
                        figures[k]["first screen"] = ms
                    figures[mine]["key floor"] = floor(t, gap)
                    round_figures = (figures[mine], figures[1 - mine])
                    for k in (0, 1):
                        for name in list(round_figures[k]):
                            if name.startswith(("cpu menu", "sched ", "wakes ", "cpu game")):
                                once[t][k][name] = round_figures[k].pop(name)
                    results[p][t].append(round_figures)
        place(None)
        for t in transports:
            for k, door in enumerate((vorda, ideal[t])):
                once[t][k].update(traced_counts(door, t))
    finally:
        work.cleanup()
        shutil.rmtree(build_dir, ignore_errors=True)

    print("%d rounds; %d keys of each kind per door and transport (%d a round, in blocks of %d), %g ms apart;"
          % (rounds, per_round * rounds, per_round, block, gap * 1000))
    print("%d starts of each door a round; %g s of each wait, once; ratios: median of the rounds' (lowest-highest)"
          % (starts, seconds))
    if len(ALLOWED) == 1:
        print("one CPU for the harness and every door")
    else:
        print("goals judged unpinned (each process where the scheduler puts it)"
              + ("; beside them, pinned: harness on CPU %d, every door on CPU %d" % pinned if pinned else ""))
    head = "%-42s" % "figure"
    for t in transports:
        head += " %11s %10s %5s %11s" % ("VORDA " + t, "ideal", "ratio", "spread")
        if pinned:
            head += " %9s" % "pinned"
    print(head + "  goal")
    verdicts = []
    for key, label, unit, goal in ROWS:
        line = "%-42s" % label
        met = []
        for t in transports:
            figures = []
            for p in range(len(placements)):
                if key in once[t][0] or key in once[t][1]:
                    mine, best = once[t][0].get(key), once[t][1].get(key)
                    ratio, spread = (mine / best if mine is not None and best else None), None
                else:
                    mine, best, ratio, spread = summary(results[p][t], key)
                figures.append((mine, best, ratio, spread))
            mine, best, ratio, spread = figures[0]
            for width, value in ((11, mine), (10, best)):
                line += " %*s" % (width, "" if value is None else (FORMATS[unit] % value) + (" " + unit if unit else ""))
            line += " %5s" % ("%.2f" % ratio if ratio is not None else "")
            line += " %11s" % ("%.2f-%.2f" % spread if spread else "")
            if pinned:
                # Pinned: the ratio, or for an absolute goal the door's value.
                pm, _, pr, _ = figures[1]
                shown_pinned = pm if goal and goal[0] != "ratio" else pr
                fmt = FORMATS[unit] if goal and goal[0] != "ratio" else "%.2f"
                line += " %9s" % ("" if shown_pinned is None or (key in once[t][0]) else fmt % shown_pinned)
            if goal:
                met.append(meets(goal, ratio, mine))
        if goal:
            kind, bound = goal
            verdict = None if None in met else all(met)
            line += "  " + ("ratio at most %g" % bound if kind == "ratio" else "%s %g %s" % (kind, bound, unit)).rstrip()
            line += ": " + {True: "met", False: "not met", None: "not measured"}[verdict]
            verdicts.append((label, verdict))
        print(line.rstrip())
    missed = [label for label, verdict in verdicts if verdict is False]
    print("goals: %d of %d met%s" % (sum(1 for _, v in verdicts if v), len(verdicts),
                                     "; not met: " + ", ".join(missed) if missed else ""))
    print("screens: " + screens.report())


if __name__ == "__main__":
    main()
