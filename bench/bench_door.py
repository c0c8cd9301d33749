#!/usr/bin/python3
"""Figures of the built door with a caller on a real line: an inherited
socket (socketpair, --socket=FD) and a pseudo-terminal on standard I/O
(--stdio).  For each it prints, beside its goal:

- CPU time used while waiting at the main menu and at a game prompt
  (utime + stime of /proc/PID/stat, and the scheduler's own count in
  /proc/PID/schedstat, which has nanosecond resolution);
- wake-ups per second while waiting (voluntary + non-voluntary context
  switches of /proc/PID/status);
- write() calls from the start to the title screen with its menu, and for
  the instructions and standings screens (syscw of /proc/PID/io);
- the time from the start to the full first screen, and from a caller's
  key to the first byte of the answer (median and worst over the keys);
- the peak memory (VmHWM).

Usage: bench/bench_door.py VORDA_BINARY [SOURCE_DIR] [--seconds=N]
(SOURCE_DIR defaults to the repository holding this script; N, the length
of each waiting period, to 10.)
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
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from doorlib import Workdir, controlling_terminal, make_week, set_size  # noqa: E402

CLOCK_TICK = os.sysconf("SC_CLK_TCK")
MENU_END = b"Your Choice ?"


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


class Caller:
    """The door with a caller on `transport` ("socket" or "pty"), read
    without any terminal emulation so that timings stay the door's."""

    def __init__(self, binary, work, transport, wrapper=()):
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        kwargs = dict(cwd=work.path, env=env, stderr=subprocess.DEVNULL)
        if transport == "socket":
            self.sock, theirs = socket.socketpair()
            fd = theirs.detach()
            self.door_fd = fd
            argv = [binary, "--socket=%d" % fd, work.door32(2, fd)]
            kwargs.update(pass_fds=[fd], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          start_new_session=True)
            child = [fd]
        else:
            self.sock = None
            self.master, slave = pty.openpty()
            set_size(slave, 25, 80)
            argv, more = controlling_terminal([binary, "--stdio", work.door_sys("COM1:")])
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

    def key_latency(self, key, marker):
        """Seconds from sending `key` to the first byte of the answer; the
        answer is then read up to `marker`."""
        start = len(self.received)
        sent = time.perf_counter()
        self.send(key)
        while not self.read(5):
            if time.perf_counter() - sent > 5:
                raise RuntimeError("no answer to %r" % key)
        first = time.perf_counter()
        self.read_until(marker, start=start)
        return first - sent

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


def measure(binary, source, transport, seconds):
    work = Workdir(source, games_per_day=1)
    try:
        make_week(binary, work)
        figures = {}
        caller = Caller(binary, work, transport)
        try:
            pid = caller.proc.pid
            at_menu = caller.read_until(MENU_END)
            figures["first screen"] = (at_menu - caller.started) * 1000
            caller.drain()
            cpu, sched, wakes = idle(pid, seconds)
            figures.update({"cpu menu": cpu, "sched menu": sched, "wakes menu": wakes})

            menu_keys = []
            ns0 = sched_ns(pid)
            for i in range(10):
                menu_keys.append(caller.key_latency(b"1", MENU_END))
                caller.drain(0.05)
                menu_keys.append(caller.key_latency(b"2", MENU_END))
                caller.drain(0.05)
            figures["cpu per menu key"] = (sched_ns(pid) - ns0) / 1e6 / len(menu_keys)
            figures["key menu"] = statistics.median(menu_keys) * 1000
            figures["key menu worst"] = max(menu_keys) * 1000

            caller.send(b"3")
            caller.read_until(b"(G S or D)")
            caller.drain()
            game_keys = [caller.key_latency(b"G", b"Grid Column (A-E)")]
            for i in range(10):
                caller.drain(0.05)
                game_keys.append(caller.key_latency(b"Q", b"Sure  (Y/N)   ? "))
                caller.drain(0.05)
                game_keys.append(caller.key_latency(b"N", b"Grid Column (A-E)"))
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
            caller = Caller(binary, work, transport)
            try:
                figures.update(screens_writes(caller, lambda: syscw(caller.proc.pid)))
            finally:
                caller.close()
        elif shutil.which("strace"):
            log = work.file("strace.log")
            caller = Caller(binary, work, transport,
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
        figures.update(floor(transport))
        return figures
    finally:
        work.cleanup()


def floor(transport):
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
    for i in range(21):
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
    return {"key floor": statistics.median(times) * 1000}


ROWS = [
    # key, label, unit, goal ("under" goals for figures with a unit)
    ("cpu menu", "CPU while waiting at the menu (stat)", "ms", 2),
    ("sched menu", "CPU while waiting at the menu (schedstat)", "ms", 2),
    ("wakes menu", "wake-ups per second at the menu", "/s", 1),
    ("cpu game", "CPU while waiting at a game prompt (stat)", "ms", 2),
    ("sched game", "CPU while waiting at a game prompt (schedstat)", "ms", 2),
    ("wakes game", "wake-ups per second at a game prompt", "/s", 1),
    ("writes title", "write() calls: title screen with menu", "", 1),
    ("writes instructions", "write() calls: instructions screen", "", 1),
    ("writes standings", "write() calls: standings page", "", 1),
    ("first screen", "start to the full first screen", "ms", None),
    ("key menu", "menu key to the answer's first byte, median", "ms", 0.2),
    ("key menu worst", "menu key to the answer's first byte, worst", "ms", None),
    ("key game", "game key to the answer's first byte, median", "ms", 0.2),
    ("key floor", "the same round trip through cat, median", "ms", None),
    ("cpu per menu key", "door's CPU per menu key (schedstat)", "ms", None),
    ("peak memory", "peak memory (VmHWM)", "MB", 4),
    ("anonymous memory", "of it the door's own, not shared (RssAnon)", "MB", None),
]

FORMATS = {"ms": "%.3f", "/s": "%.2f", "MB": "%.2f", "": "%d"}


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    seconds = 10.0
    for a in sys.argv[1:]:
        if a.startswith("--seconds="):
            seconds = float(a.split("=", 1)[1])
    if not args:
        print("usage: bench/bench_door.py VORDA_BINARY [SOURCE_DIR] [--seconds=N]")
        sys.exit(2)
    binary = os.path.abspath(args[0])
    source = os.path.abspath(args[1] if len(args) > 1 else os.path.join(HERE, ".."))
    results = {t: measure(binary, source, t, seconds) for t in ("socket", "pty")}
    print("%-48s %12s %12s %12s" % ("figure (%g s of waiting each)" % seconds, "socket", "pty", "goal"))
    for key, label, unit, goal in ROWS:
        cells = []
        for t in ("socket", "pty"):
            value = results[t].get(key)
            cells.append("n/a" if value is None else (FORMATS[unit] % value) + (" " + unit if unit else ""))
        goal_text = "" if goal is None else ("under %g %s" % (goal, unit) if unit else "%g" % goal)
        print("%-48s %12s %12s %12s" % (label, cells[0], cells[1], goal_text))


if __name__ == "__main__":
    main()
