#!/usr/bin/python3
"""Writes cmake/call_code.ld, the linker script that gathers the code a
call runs into one stretch at the start of the program's text.

A program's text is mapped from its file as it is first run, and the kernel
maps the pages around a page run for the first time with it (64 KB at a
time): code a call runs that lies scattered among code it never runs (the
console library, the parts of the C library and of the door that only a
sysop's command or a rare fault uses) makes every call's peak memory the
size of nearly the whole program.  Gathered in one stretch, a call maps
little more than the code it runs, and takes fewer page faults to start.
The code a key runs once the call is warm comes first in the stretch, so
that a key, which after a caller's pause finds its code cold, runs on as
few pages as it can.

The code is found by running the door under callgrind as bench_door.py
runs it, on a pseudo-terminal and on a socket (its start, the main menu's
keys, a game's keys), and mapped to the input sections it lies in with the
linker map the build writes beside the static program (vorda.map).  An
input section the script names that a later build no longer has is passed
over by the linker; code that is new since the script was written lies
where it always would, so a stale script costs memory, never correctness.
Under callgrind the C library sees another processor than the host's, so
the calls are also run natively under perf (when it is installed), and the
code of each page fault in the text outside the gathered stretch is added:
the script keeps what it named before (--fresh starts anew), so a run
after relinking finds what the last one's faults hid: it says how many
sections it added, and is run again until it adds none.  Run it after
every change to the code a call runs (new code lies outside the stretch):

    cmake --build build --target vorda && /usr/bin/python3 bench/code_order.py build/vorda

Needs valgrind; perf is optional.
"""

import bisect
import glob
import os
import re
import shutil
import socket
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bench_door as bench  # noqa: E402

SOURCE = os.path.normpath(os.path.join(HERE, ".."))
SCRIPT = os.path.join(SOURCE, "cmake", "call_code.ld")
# The profiles (after the start's, profile 0) of the keys run_call sends
# once a call is warm: the menu's third round (a screen kept is sent as
# kept from the third time on) and the game's keys after their first pair.
# Their code goes first, in one dense run of pages, as a key finds it cold
# after a caller's pause.
STEADY_KEYS = set(range(5, 7)) | set(range(11, 33))
ADDRESS = re.compile(r"^(0x[0-9a-f]+|\+\d+|-\d+|\*)\s")


def run_call(binary, work, transport, wrapper, gap):
    """A call as the door benchmark makes one, run under `wrapper`, with
    `gap` seconds of quiet before each key."""
    caller = bench.Caller(bench.Door("VORDA", binary, work, True), transport, wrapper=wrapper)
    try:
        caller.read_until(bench.MENU_END, timeout=60)
        caller.drain(0.5)
        for key, marker in bench.MENU_KEYS * 3:
            caller.key_latency(key, marker, gap)
        for key, marker in ((b"3", bench.GAME_MENU_END), (b"G", bench.GRID_PROMPT)):
            caller.key_latency(key, marker, gap)
        for key, marker in bench.GAME_KEYS * 12:
            caller.key_latency(key, marker, gap)
        caller.drain(0.5)
        # (Three of each at the menu: a screen the call keeps is sent as kept
        # from the third time on.  A dozen of each in the game: the local
        # screen draws what it kept of a game's prompts once they fill its
        # room, some 5 KB from the board on.)  The caller hangs up, and the door (and callgrind's
        # dump) is waited for: the code of a call's end is the call's too.
        # perf, which would die with the pseudo-terminal's hangup, is ended
        # by the signal that makes it write its record.
        if wrapper[0] == "perf":
            return
        if caller.sock:
            caller.sock.shutdown(socket.SHUT_RDWR)
        else:
            os.close(caller.master)
            caller.master = os.open("/dev/null", os.O_RDONLY)
        caller.proc.wait(120)
    finally:
        caller.close()


def faulted_code(record, binary):
    """Addresses in the program's text of the page faults perf recorded:
    the code run natively that first touched each stretch the kernel
    mapped (it sees the host's processor, which callgrind does not)."""
    out = subprocess.run(["perf", "script", "-i", record, "--show-mmap-events", "-F", "ip,addr"],
                         capture_output=True, text=True).stdout.split("\n")
    text, found = None, set()
    mapping = re.compile(r"PERF_RECORD_MMAP2 .*\[(0x[0-9a-f]+)\((0x[0-9a-f]+)\) @ (0x[0-9a-f]+|0) .*\]: r-xp (.*)$")
    for line in out:
        m = mapping.search(line)
        if m and os.path.realpath(m.group(4)) == os.path.realpath(binary):
            text = (int(m.group(1), 16), int(m.group(2), 16), int(m.group(3), 16))
            continue
        parts = line.split()
        if text and len(parts) == 2 and not line.startswith("PERF"):
            try:
                address = int(parts[0], 16)
            except ValueError:
                continue
            if text[0] <= address < text[0] + text[1]:
                found.add(address - text[0] + text[2])
    return found


def listed(script):
    """The input sections an earlier script named."""
    if not os.path.exists(script):
        return set()
    with open(script) as f:
        return {line.strip() for line in f if line.startswith("    *")}


def addresses_run(profile):
    """Addresses of the instructions a profile counts, and the address it
    gives `main` (to find where callgrind saw the program loaded)."""
    run, at, after_call, names, current, main_at = set(), 0, False, {}, None, None
    with open(profile) as f:
        for line in f:
            if line.startswith(("fn=", "cfn=")):
                m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line.strip())
                if m.group(2):
                    names[m.group(1)] = m.group(2)
                if line.startswith("fn="):
                    current = names.get(m.group(1))
                continue
            if line.startswith("calls="):
                after_call = True  # the next line is the call's, not code of this function
                continue
            m = ADDRESS.match(line)
            if not m:
                continue
            t = m.group(1)
            if t.startswith("0x"):
                at = int(t, 16)
            elif t[0] in "+-":
                at += int(t)
            if after_call:
                after_call = False
                continue
            run.add(at)
            if current == "main" and main_at is None:
                main_at = at
    return run, main_at


def input_sections(map_path):
    """(address, size, section, file) of every code input section the
    linker placed, from its map."""
    found, pending = [], None
    placed = re.compile(r"^\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S.*)$")
    with open(map_path) as f:
        for line in f:
            if pending:
                m = placed.match(line)
                if m:
                    found.append((int(m.group(1), 16), int(m.group(2), 16), pending, m.group(3).strip()))
                pending = None
                continue
            m = re.match(r"^ (\.text\S*)(\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S.*))?$", line.rstrip("\n"))
            if not m:
                continue
            if m.group(2):
                found.append((int(m.group(3), 16), int(m.group(4), 16), m.group(1), m.group(5).strip()))
            else:
                pending = m.group(1)  # a long name: its place is on the next line
    return sorted(s for s in found if s[0] > 0 and s[1] > 0)  # (address 0: discarded)


def pattern(section, origin):
    """The linker script's name for one input section: the object, within
    its archive where it came from one, and the section."""
    m = re.match(r"^(.*)\((.*)\)$", origin)
    if m:
        return "*%s:%s(%s)" % (os.path.basename(m.group(1)), m.group(2), section)
    return "*%s(%s)" % (os.path.basename(origin), section)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        print("usage: bench/code_order.py VORDA_BINARY")
        sys.exit(2)
    binary = os.path.abspath(args[0])
    map_path = os.path.join(os.path.dirname(binary), "vorda.map")
    if not os.path.exists(map_path):
        sys.exit("no linker map %s: build the static program first" % map_path)
    symbols = subprocess.run(["nm", binary], capture_output=True, text=True, check=True).stdout.split("\n")
    main_symbol = next(int(s.split()[0], 16) for s in symbols if s.endswith(" T main"))
    sections = input_sections(map_path)
    starts = [s[0] for s in sections]

    run, hot = set(), set()
    # Each call in a game directory of its own, as the benchmark's: the
    # caller's first call of the week.  A profile is dumped as each key's
    # byte is taken: the start's, then one for each key.
    for transport in ("pty", "socket"):
        work = bench.Workdir(SOURCE, games_per_day=1)
        try:
            bench.make_week(binary, work)
            out = os.path.join(work.path, "callgrind." + transport)
            run_call(binary, work, transport,
                     ["valgrind", "--tool=callgrind", "--dump-instr=yes", "--callgrind-out-file=" + out,
                      "--dump-before=vorda::StreamLine::deliver*"], 0.3)
            profiles = sorted(glob.glob(out + ".*"), key=lambda f: int(f.rsplit(".", 1)[1]))
            shift = None
            for k, profile in enumerate(profiles):
                addresses, main_at = addresses_run(profile)
                if main_at is not None:
                    shift = main_at - main_symbol
                if shift is None:
                    continue
                found = {a - shift for a in addresses}
                run |= found
                if k in STEADY_KEYS:
                    hot |= found
        finally:
            work.cleanup()
        if not shutil.which("perf"):
            continue
        work = bench.Workdir(SOURCE, games_per_day=1)
        try:
            bench.make_week(binary, work)
            record = os.path.join(work.path, "faults." + transport)
            run_call(binary, work, transport,
                     ["perf", "record", "-q", "-e", "page-faults", "-c", "1", "-d", "-o", record], 0.02)
            run |= faulted_code(record, binary)
        finally:
            work.cleanup()

    kept = set() if "--fresh" in sys.argv else listed(SCRIPT)
    used = {k for k, (_, _, section, origin) in enumerate(sections) if pattern(section, origin) in kept}
    keyed = set()
    for a in run:
        k = bisect.bisect_right(starts, a) - 1
        if k >= 0 and sections[k][0] <= a < sections[k][0] + sections[k][1]:
            used.add(k)
            if a in hot:
                keyed.add(k)
    # The C library chooses among its string functions' variants by the
    # processor it runs on, which under callgrind is not the host's: every
    # variant of a function the call uses goes with it.
    variant = re.compile(r"^(.*?)-(sse|ssse3|avx|evex|erms|rtm|x86_64|generic)")
    families = {}
    for k, (_, _, _, origin) in enumerate(sections):
        m = re.match(r"^.*libc\.a\((.*)\)$", origin)
        if m and variant.match(m.group(1)):
            families.setdefault(variant.match(m.group(1)).group(1), []).append(k)
    for members in families.values():
        if used.intersection(members):
            used.update(members)
    if not used:
        sys.exit("the profiles ran none of the program's code")
    lines = [
        "/* The code a call runs, gathered at the start of the program's text:",
        "   written by bench/code_order.py from a profile of calls (see there). */",
        "SECTIONS",
        "{",
        "  .text.call :",
        "  {",
    ]
    # A key's code first, then the rest of what a call runs.
    order = sorted(keyed) + sorted(used - keyed)
    lines += ["    %s" % pattern(sections[k][2], sections[k][3]) for k in order]
    lines += ["  }", "}", "INSERT BEFORE .text;", ""]
    with open(SCRIPT, "w") as f:
        f.write("\n".join(lines))
    size = sum(sections[k][1] for k in used)
    added = len([k for k in used if pattern(sections[k][2], sections[k][3]) not in kept])
    print("%s: %d input sections (%d new), %d KB of the %d KB of code, %d KB of it first, a key's%s" % (
        os.path.relpath(SCRIPT, SOURCE), len(used), added, size // 1024, sum(s[1] for s in sections) // 1024,
        sum(sections[k][1] for k in keyed) // 1024,
        "; relink and run again until none is new" if added and kept else ""))


if __name__ == "__main__":
    main()
