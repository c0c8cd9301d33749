#!/usr/bin/python3
"""The built door on each real transport a BBS hands it: the caller gets
the title screen and the main menu; a termination signal at the menu ends
the call at once; the caller's hang-up at an any-key wait ends it through
the lost-carrier path.  Neither end touches the score file.

argv[1] is the vorda binary, argv[2] the source directory.
"""

import threading
import time

from doorlib import Door, Workdir, check, make_week, run_tests, seed_players

SHADE = "\u2592"  # code page 437 character 177

# How the door is started on each transport: the transport, whether it
# speaks telnet, and a function of (door, workdir, caller's name) that
# writes the drop file and gives the arguments.
TRANSPORTS = {
    "stdio_option": ("stdio", False, lambda d, w, c: ["--stdio", w.door_sys("COM1:", c)]),
    "stdio_door_sys": ("stdio", False, lambda d, w, c: [w.door_sys("COM0:STDIO", c)]),
    "socket_option": ("socket", False, lambda d, w, c: ["--socket={fd}", w.door_sys("COM1:", c)]),
    "socket_door_sys": ("socket", False, lambda d, w, c: [w.door_sys("COM0:SOCKET%d" % d.handle, c)]),
    "socket_door32": ("socket", False, lambda d, w, c: [w.door32(2, d.handle, real_name=c)]),
    "socket_door32_telnet": ("socket", True, lambda d, w, c: ["--telnet", w.door32(2, d.handle, real_name=c)]),
    "connect_tcp": ("tcp", False, lambda d, w, c: ["--connect=127.0.0.1:{port}", w.door_sys("COM1:", c)]),
    "connect_unix": ("unix", False, lambda d, w, c: ["--unix={unix}", w.door_sys("COM1:", c)]),
}

_week = {}
_week_lock = threading.Lock()


def week_files(binary, source):
    """The score and letters files of this week, made once per run."""
    with _week_lock:
        if not _week:
            with Workdir(source) as w:
                make_week(binary, w)
                _week.update({n: w.read(n) for n in ("VORDA.ply", "VORDA.DAT")})
    return _week


def workdir_with_week(binary, source, caller_name):
    """A working directory holding this week's files, with `caller_name`
    having played every day (so that the door refuses a turn)."""
    w = Workdir(source, games_per_day=1)
    for n, data in week_files(binary, source).items():
        w.write(n, data)
    seed_players(w, [(caller_name, 350, "22222220"), ("Other Player", 120, "20000000")])
    return w


def start(binary, w, name, caller):
    transport, telnet, args = TRANSPORTS[name]
    door = Door(binary, w, transport, telnet=telnet)
    return door.start(args(door, w, caller))


def menu_then_terminate(name):
    """Title and menu arrive; SIGTERM at the menu: gone in 2 s, code 0."""
    def test(binary, source):
        with workdir_with_week(binary, source, "Jean Tester") as w, \
                start(binary, w, name, "New Caller") as door:
            door.wait_text("    3 -  Play Game            ", 17, 44)
            door.wait_text("Your Choice ?", 19)
            check(door.caller.row(1)[:2] == SHADE * 2 and door.caller.colours(1, 1) == (13, 5),
                  "no title frame at row 1: %r %r" % (door.caller.row(1)[:4], door.caller.colours(1, 1)))
            check("T H E   F A S T E R   S M A R T   S E T   W O R D   G A M E" in door.caller.row(12),
                  "no title line at row 12: %r" % door.caller.row(12))
            for row, col, text in [(17, 8, "    1 -  View Instructions          "),
                                   (18, 8, "    2 -  View Scores                "),
                                   (18, 44, "    4 -  Quit to BBS          ")]:
                check(door.caller.text_at(row, col, len(text)) == text, "menu row %d: %r" % (row, door.caller.row(row)))
            door.wait_quiet(0.2)
            before = w.read("VORDA.ply")
            sent = time.monotonic()
            door.terminate()
            code = door.wait_exit(2)
            check(code == 0, "exit code %s after SIGTERM" % code)
            check(time.monotonic() - sent < 2, "SIGTERM took %.2f s" % (time.monotonic() - sent))
            check(w.read("VORDA.ply") == before, "the score file changed after SIGTERM")
    test.__name__ = "menu_then_sigterm_" + name
    return test


def hang_up_at_any_key(name):
    """A refused caller views the standings and hangs up at "Press Any
    Key": the lost-carrier path within two seconds, code 0, score file
    unchanged."""
    def test(binary, source):
        with workdir_with_week(binary, source, "Jean Tester") as w, \
                start(binary, w, name, "Jean Tester") as door:
            door.wait_text(" SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !", 16, 17)
            door.wait_text("View The Top 12 Scores? ", 18, 21, timeout=8)
            door.send("y")
            door.wait_text("Press Any Key ", 21, 34)
            check("Jean Tester" in door.caller.row(9), "standings row 9: %r" % door.caller.row(9))
            before = w.read("VORDA.ply")
            door.hang_up()
            # One second for the carrier's message; the rest is cut short.
            code = door.wait_exit(2)
            check(code == 0, "exit code %s after the hang-up" % code)
            check(w.read("VORDA.ply") == before, "the score file changed after the hang-up")
    test.__name__ = "hang_up_at_any_key_" + name
    return test


if __name__ == "__main__":
    tests = []
    for name in TRANSPORTS:
        tests += [menu_then_terminate(name), hang_up_at_any_key(name)]
    run_tests(tests, parallel=True)
