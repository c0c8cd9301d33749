#!/usr/bin/python3
"""What the door does for one key, counted by callgrind (exact instruction
counts, the same from run to run): for each key the door benchmark sends
(the two new-screen keys at the main menu, the two keys of a game prompt),
the instructions from the moment the key's byte is taken from the line to
the answer's write(), the code they run (distinct 64-byte lines and 4 KB
pages: what a key meets cold after a caller's pause), and the instructions
of the whole key, from one key's byte to the next; and the instructions
from the door's start to the write() of its first screen.  Each is printed
with its goal and "met" or "not met".

The door's time to a key's first byte is mostly that path: at each key it
runs from caches another program has used meanwhile, so every line of code
and data it touches before the write can cost a trip to memory.

Usage: bench/key_path.py VORDA_BINARY [--keys=N]   (N keys of each kind, 3)
Needs valgrind.  The door is run on a pseudo-terminal, as bench_door.py runs
it; the marks are the line's StreamLine::deliver (a byte taken from the
line) and the C library's write and writev.
"""

import glob
import itertools
import os
import shutil
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bench_door as bench  # noqa: E402
from code_order import addresses_run  # noqa: E402

RUNS = itertools.count(1)
# A kind of key, its keys, the keys that take the door to them, and the most
# instructions from a key's byte to the answer's write().
KINDS = (("new-screen keys (main menu)", bench.MENU_KEYS, (), 2500),
         ("game keys (grid prompt)", bench.GAME_KEYS, ((b"3", bench.GAME_MENU_END), (b"G", bench.GRID_PROMPT)), 2000))
# The most instructions from the door's start to its first screen's write().
START_GOAL = 150000


def verdict(figure, goal):
    return "at most %d: %s" % (goal, "met" if figure <= goal else "not met")


def start_count(binary, work):
    """Instructions from the door's start to the write() of its first
    screen (callgrind's count from the program's first instruction)."""
    out = os.path.join(work.path, "callgrind.%d" % next(RUNS))
    wrapper = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--dump-before=write", "--dump-before=writev"]
    caller = bench.Caller(bench.Door("VORDA", binary, work, True), "pty", wrapper=wrapper)
    try:
        caller.read_until(bench.MENU_END, timeout=60)
        caller.drain(0.5)
    finally:
        caller.close()
    files = sorted(glob.glob(out + ".*"), key=lambda f: int(f.rsplit(".", 1)[1]))
    return counted(files[0])[0]


def run(binary, work, options, keys, before, count):
    """The door under callgrind with `options`, taken to a prompt by
    `before`, then `count` rounds of `keys`; the profile files it dumped,
    in order."""
    out = os.path.join(work.path, "callgrind.%d" % next(RUNS))
    wrapper = ["valgrind", "--tool=callgrind", "--dump-instr=yes", "--callgrind-out-file=" + out] + options
    caller = bench.Caller(bench.Door("VORDA", binary, work, True), "pty", wrapper=wrapper)
    try:
        caller.read_until(bench.MENU_END, timeout=60)
        caller.drain(0.5)
        for key, marker in before:
            caller.key_latency(key, marker, 0.3)
        # Each key twice: a screen that stays the same for the call is kept
        # as sent the second time it is made, and sent as kept from then on.
        for _ in range(2):
            for key, marker in keys:
                caller.key_latency(key, marker, 0.3)
        first = len(glob.glob(out + ".*"))
        for _ in range(count):
            for key, marker in keys:
                caller.key_latency(key, marker, 0.3)
        caller.drain(0.5)
        files = sorted(glob.glob(out + ".*"), key=lambda f: int(f.rsplit(".", 1)[1]))
    finally:
        caller.close()
    return files[first:first + count * len(keys) + 1]


def counted(path):
    """Instructions, distinct code lines and code pages of one profile."""
    total = 0
    with open(path) as f:
        for line in f:
            if line.startswith("totals:"):
                total = int(line.split()[1])
    addresses, _ = addresses_run(path)
    return total, len({a >> 6 for a in addresses}), len({a >> 12 for a in addresses})


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        print("usage: bench/key_path.py VORDA_BINARY [--keys=N]")
        sys.exit(2)
    if not shutil.which("valgrind"):
        print("key_path.py needs valgrind")
        sys.exit(2)
    binary = os.path.abspath(args[0])
    count = max(1, int(bench.option("keys", 3)))
    source = os.path.join(HERE, "..")
    work = bench.Workdir(source, games_per_day=1)
    try:
        bench.make_week(binary, work)
        # The start first, on the week as made: later calls add to its files.
        start = start_count(binary, work)
        print("%-30s %-6s %14s %11s %11s %14s  %s" % ("", "key", "before write", "code lines", "code pages",
                                                      "whole key", "goal (before write)"))
        for name, keys, before, goal in KINDS:
            to_write = run(binary, work, ["--zero-before=vorda::StreamLine::deliver*", "--dump-before=write", "--dump-before=writev"],
                           keys, before, count)
            whole = run(binary, work, ["--dump-before=vorda::StreamLine::deliver*"], keys, before, count)
            for k, (key, _) in enumerate(keys):
                # Each key's own profiles: the one up to its write, and the
                # one from its byte to the next key's.
                mine = [counted(f) for f in to_write[k:count * len(keys):len(keys)]]
                total = [counted(f)[0] for f in whole[k + 1::len(keys)]]
                before_write = statistics.median(m[0] for m in mine)
                print("%-30s %-6s %14d %11d %11d %14s  %s" % (
                    name if k == 0 else "", key.decode(), before_write,
                    statistics.median(m[1] for m in mine), statistics.median(m[2] for m in mine),
                    "%d" % statistics.median(total) if total else "", verdict(before_write, goal)))
        print("%-37s %14d %52s" % ("start to the first screen's write", start, verdict(start, START_GOAL)))
    finally:
        work.cleanup()


if __name__ == "__main__":
    main()
