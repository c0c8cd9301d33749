#!/usr/bin/python3
"""Peak memory of the built door whose caller never reads: once the main
menu has come, the caller reads nothing more and keeps sending keys that
make the door draw screens (the standings and back to the menu) for 30
seconds, on an inherited socket (--socket=FD), on a pseudo-terminal on
standard I/O (--stdio), and on a telnet socket (--telnet) where the caller
also asks "are you there?" (IAC AYT) without end, each answered with 9
bytes.  For each it prints the peak memory (VmHWM; goal under 5 MB), the
bytes the caller got into the door, and when the door left (it counts the
line as lost once it has taken no byte for 60 seconds; with --seconds=70
or more that is seen too).

Usage: bench/bench_stall.py VORDA_BINARY [SOURCE_DIR] [--seconds=N]
(SOURCE_DIR defaults to the repository holding this script; N, how long
the caller keeps sending, to 30.)
"""

import os
import pty
import select
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from doorlib import Workdir, controlling_terminal, make_week, set_size  # noqa: E402

MENU_END = b"Your Choice ?"
KEYS = b"2 " * 64                     # the standings, any key, the menu again
AYT = bytes([255, 246]) * 2048        # telnet's "are you there?"


def vm_hwm_kb(pid):
    try:
        for line in open("/proc/%d/status" % pid):
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except OSError:
        pass
    return None


def run(binary, work, transport, seconds):
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
    kwargs = dict(cwd=work.path, env=env, stderr=subprocess.DEVNULL)
    sock = master = None
    if transport in ("socket", "telnet"):
        sock, theirs = socket.socketpair()
        fd = theirs.detach()
        argv = [binary, "--socket=%d" % fd] + (["--telnet"] if transport == "telnet" else []) + [work.door32(2, fd)]
        kwargs.update(pass_fds=[fd], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, start_new_session=True)
        child = fd
    else:
        master, slave = pty.openpty()
        set_size(slave, 25, 80)
        argv, more = controlling_terminal([binary, "--stdio", work.door_sys("COM1:")])
        kwargs.update(stdin=slave, stdout=slave, **more)
        child = slave
    proc = subprocess.Popen(argv, **kwargs)
    os.close(child)
    fd = sock.fileno() if sock else master
    try:
        received = bytearray()
        end = time.monotonic() + 10
        while MENU_END not in received:
            if time.monotonic() > end:
                raise RuntimeError("no main menu within 10 s on %s" % transport)
            if select.select([fd], [], [], 0.5)[0]:
                received += sock.recv(65536) if sock else os.read(fd, 65536)

        # From here on the caller reads nothing.
        os.set_blocking(fd, False)
        data = KEYS + (AYT if transport == "telnet" else b"")
        taken = 0
        peak = 0
        began = time.monotonic()
        stop = began + seconds
        while time.monotonic() < stop and proc.poll() is None:
            try:
                taken += sock.send(data) if sock else os.write(fd, data)
            except (BlockingIOError, InterruptedError):
                time.sleep(0.01)
            except OSError:
                # The door has let the line go; its process ends a moment later.
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    pass
                break
            peak = max(peak, vm_hwm_kb(proc.pid) or 0)
        peak = max(peak, vm_hwm_kb(proc.pid) or 0)
        left = time.monotonic() - began if proc.poll() is not None else None
        return {"peak": peak / 1024.0, "taken": taken, "left": left}
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGKILL)
        proc.wait()
        if sock:
            sock.close()
        else:
            os.close(master)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    seconds = 30.0
    for a in sys.argv[1:]:
        if a.startswith("--seconds="):
            seconds = float(a.split("=", 1)[1])
    if not args:
        print("usage: bench/bench_stall.py VORDA_BINARY [SOURCE_DIR] [--seconds=N]")
        sys.exit(2)
    binary = os.path.abspath(args[0])
    source = os.path.abspath(args[1] if len(args) > 1 else os.path.join(HERE, ".."))
    work = Workdir(source, games_per_day=1)
    try:
        make_week(binary, work)
        print("%-48s %14s %14s %14s %10s" % ("caller never reads, sends for %g s" % seconds,
                                             "socket", "pty", "telnet", "goal"))
        results = {t: run(binary, work, t, seconds) for t in ("socket", "pty", "telnet")}
    finally:
        work.cleanup()
    rows = [("peak memory (VmHWM)", lambda r: "%.2f MB" % r["peak"], "under 5 MB"),
            ("bytes the caller got into the door", lambda r: "%d" % r["taken"], ""),
            ("the door left after", lambda r: "still there" if r["left"] is None else "%.1f s" % r["left"], "")]
    for label, cell, goal in rows:
        print("%-48s %14s %14s %14s %10s" % ((label,) + tuple(cell(results[t]) for t in ("socket", "pty", "telnet"))
                                             + (goal,)))


if __name__ == "__main__":
    main()
