#!/usr/bin/python3
"""Where the door's private memory is: a call on an inherited socket, looked
at in /proc/PID/smaps and /proc/PID/pagemap at the main menu, after the menu
keys (the instructions and the standings page, N of each), at the first game
prompt and after the game keys (Q and N, N of each), as bench_door.py takes
its figures.  For each point it prints RssAnon and VmHWM, each mapping's
anonymous kilobytes, and with --pages every present page of the heap and the
stack with the bytes in it that are not zero (a page whose only word is near
its start is the heap's top header, or a frame that reached just past a
page).  Last, the peak memory and the disk used of a call to the main menu
with the 4,275-byte score file, and with one grown to 1 GiB (sparse), which
the door reads only as far as its format goes and sets aside by a rename.

Usage: bench/bench_memory.py VORDA_BINARY [SOURCE_DIR] [--keys=N] [--pages]
(SOURCE_DIR defaults to the repository holding this script; N to 200.)
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from bench_door import GAME_MENU_END, GRID_PROMPT, MENU_END, SURE_PROMPT, Caller, Door, status  # noqa: E402
from doorlib import Workdir, make_week  # noqa: E402

PAGE = os.sysconf("SC_PAGE_SIZE")


class Call(Caller):
    """The door with a caller on one end of a socketpair, as the door
    benchmark starts it."""

    def __init__(self, binary, work):
        super().__init__(Door("VORDA", binary, work, True), "socket")

    def answer(self, key, marker, timeout=10):
        """Sends `key` (none for the first screen) and reads until `marker`
        has come after it."""
        start = len(self.received)
        if key:
            self.send(key)
        self.read_until(marker, timeout, start)


def anonymous_mappings(pid):
    """(kilobytes, permissions, name) of each mapping with anonymous pages."""
    out, current = [], None
    for line in open("/proc/%d/smaps" % pid):
        parts = line.split()
        if "-" in parts[0] and not parts[0].endswith(":"):
            name = os.path.basename(parts[5]) if len(parts) > 5 else "(anonymous)"
            current = [0, parts[1], name]
            out.append(current)
        elif parts[0] == "Anonymous:":
            current[0] = int(parts[1])
    return [m for m in out if m[0]]


def present_pages(pid, name):
    """Each present page of the mapping `name` ([heap], [stack]): its
    offset and how many of its bytes are not zero, from where to where."""
    pages = []
    with open("/proc/%d/maps" % pid) as maps, open("/proc/%d/pagemap" % pid, "rb") as pagemap, \
            open("/proc/%d/mem" % pid, "rb") as mem:
        for line in maps:
            parts = line.split()
            if len(parts) < 6 or parts[5] != name:
                continue
            start, end = (int(x, 16) for x in parts[0].split("-"))
            pagemap.seek(start // PAGE * 8)
            entries = pagemap.read((end - start) // PAGE * 8)
            for i in range((end - start) // PAGE):
                if not struct.unpack_from("<Q", entries, i * 8)[0] >> 63:
                    continue
                mem.seek(start + i * PAGE)
                data = mem.read(PAGE)
                used = [k for k in range(PAGE) if data[k]]
                pages.append((i * PAGE, end - start - i * PAGE, len(used), used[0] if used else 0,
                              used[-1] if used else 0))
    return pages


def report(pid, title, pages):
    print("== %s: RssAnon %d KB, VmHWM %d KB" % (title, status(pid, "RssAnon"), status(pid, "VmHWM")))
    for kb, perm, name in anonymous_mappings(pid):
        print("   %5d KB  %s  %s" % (kb, perm, name))
    if pages:
        for name in ("[heap]", "[stack]"):
            print("   %s, present pages:" % name)
            for offset, from_top, used, first, last in present_pages(pid, name):
                print("     +%7d (top -%7d): %4d bytes not zero, %4d..%4d" % (offset, from_top, used, first, last))


def disk_used(path):
    return sum(os.lstat(os.path.join(path, n)).st_blocks * 512 for n in os.listdir(path))


def large_file_figures(binary, source):
    """VmHWM and the game directory's disk use around one call to the main
    menu, first with the score file as the door wrote it, then with it grown
    to 1 GiB without taking any disk (a sparse file)."""
    work = Workdir(source, games_per_day=1)
    try:
        make_week(binary, work)
        for title, size in (("the 4,275-byte score file", None), ("a 1 GiB sparse score file", 1 << 30)):
            if size:
                with open(work.file("VORDA.ply"), "r+b") as f:
                    f.truncate(size)
            before = disk_used(work.path)
            call = Call(binary, work)
            try:
                call.answer(b"", MENU_END)
                peak = status(call.proc.pid, "VmHWM")
            finally:
                call.close()
            print("== %s: VmHWM %d KB at the main menu; disk used %d KB before the call, %d KB after"
                  % (title, peak, before // 1024, disk_used(work.path) // 1024))
    finally:
        work.cleanup()


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    keys = next((int(a.split("=", 1)[1]) for a in argv if a.startswith("--keys=")), 200)
    pages = "--pages" in argv
    if not args:
        print(__doc__)
        return 2
    binary = os.path.abspath(args[0])
    source = os.path.abspath(args[1] if len(args) > 1 else os.path.join(HERE, ".."))
    work = Workdir(source, games_per_day=1)
    try:
        make_week(binary, work)
        call = Call(binary, work)
        try:
            pid = call.proc.pid
            call.answer(b"", MENU_END)
            report(pid, "main menu", pages)
            for _ in range(keys):
                call.answer(b"1", MENU_END)
                call.answer(b"2", MENU_END)
            report(pid, "after %d menu keys of each kind" % keys, pages)
            call.answer(b"3", GAME_MENU_END)
            call.answer(b"G", GRID_PROMPT)
            report(pid, "first game prompt", pages)
            for _ in range(keys):
                call.answer(b"Q", SURE_PROMPT)
                call.answer(b"N", GRID_PROMPT)
            report(pid, "after %d game keys of each kind (the benchmark's measuring point)" % keys, pages)
        finally:
            call.close()
    finally:
        work.cleanup()
    large_file_figures(binary, source)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
