#!/usr/bin/python3
"""The sysop's console on a terminal of its own (--console=TTY, a second
pseudo-terminal rendered by pyte from ncursesw's UTF-8): its text window,
rows 1 to 23, shows cell for cell what the caller's terminal shows, and
below it the status bar that the caller never sees: two rows on a console
of 25 rows, one row with every field that changes during the call on a
console of 24, and the size it needs on a smaller one.  A console terminal
that is the caller's is refused.

argv[1] is the vorda binary, argv[2] the source directory.
"""

import codecs
import os

import pyte

from doorlib import Door, Player, SysopScreen, Workdir, check, run_tests

TEXT_ROWS = 23


def differences(door):
    out = []
    for r in range(1, TEXT_ROWS + 1):
        caller, sysop = door.caller.cells(r), door.sysop.cells(r)
        for c in range(80):
            if caller[c] != sysop[c]:
                out.append((r, c + 1, caller[c], sysop[c]))
    return out


def same_screens(door, what):
    """Waits until both screens have settled and show the same rows 1..23."""
    door.wait_quiet(0.2)
    try:
        door.wait_for(lambda t: not differences(door), "the same screen on the console", timeout=3)
    except AssertionError:
        diff = differences(door)
        raise AssertionError("%s: %d cells differ, first %s\ncaller:\n%s\nsysop:\n%s"
                             % (what, len(diff), diff[:5], door.caller.dump(), door.sysop.dump()))


def ever_on_row(terminal, row, text):
    """Whether `text` ever stood on `row` of the terminal: its bytes
    replayed a piece at a time (the door's last screens pass quickly)."""
    screen = SysopScreen(80, terminal.lines)
    stream = pyte.Stream(screen)
    decoder = codecs.getincrementaldecoder("utf-8")("replace")
    raw = bytes(terminal.raw)
    for at in range(0, len(raw), 32):
        stream.feed(decoder.decode(raw[at:at + 32]))
        if text in "".join(screen.buffer[row - 1][x].data for x in range(80)):
            return True
    return False


def test_console_mirrors_caller(binary, source):
    with Workdir(source, games_per_day=1) as w, Door(binary, w, "socket", console=True) as door:
        door.start(["--console={console}", w.door32(2, door.handle)])
        door.wait_text("    Your Choice ?      ", 19, 28)
        same_screens(door, "title screen with menu")
        sysop = door.sysop
        check(sysop.text_at(25, 2, 11) == "Jean Tester", "status row 25: %r" % sysop.row(25))
        check(sysop.text_at(25, 42, 11) == "115200 Baud", "status row 25: %r" % sysop.row(25))
        check(" min. " in sysop.row(25)[71:], "no minutes left on row 25: %r" % sysop.row(25))
        check(sysop.colours(25, 2) == (0, 5) and sysop.colours(24, 1) == (0, 5),
              "status bar colours %s %s" % (sysop.colours(24, 1), sysop.colours(25, 2)))
        check(sysop.row(24).strip() != "", "no banner on row 24")
        check(door.caller.row(24).strip() == "" and door.caller.row(25).strip() == "",
              "the caller sees the status bar")

        door.send("1")
        door.wait_text("    Your Choice ?      ", 23, 8)
        same_screens(door, "instructions")
        door.send("2")
        door.wait_text("    Your Choice ?      ", 22, 8)
        same_screens(door, "standings page")
        door.send("3")
        player = Player(door)
        player.offer()
        player.place_new("C", 3)
        player.offer()
        player.hold()
        player.offer()
        same_screens(door, "board after placements")
        door.terminate()
        check(door.wait_exit(2) == 0, "exit code not 0")


def test_callers_terminal_refused_as_console(binary, source):
    with Workdir(source) as w, Door(binary, w, "stdio") as door:
        callers_tty = os.ttyname(door.slave)
        door.start(["--stdio", "--console=" + callers_tty, w.door_sys("COM1:")])
        door.wait_text("    Your Choice ?      ", 19, 28)
        check(door.caller.row(24).strip() == "" and door.caller.row(25).strip() == "",
              "the console was drawn on the caller's terminal:\n" + door.caller.dump())
        log = (w.read("vorda.log") or b"").decode("utf-8", "replace")
        check("is the caller's" in log, "no note of the refused console: %r" % log)
        door.terminate()
        check(door.wait_exit(2) == 0, "exit code not 0")


def test_console_of_24_rows(binary, source):
    with Workdir(source, games_per_day=1) as w, Door(binary, w, "socket", console=True, console_rows=24) as door:
        door.start(["--console={console}", w.door32(2, door.handle)])
        door.wait_text("    Your Choice ?      ", 19, 28)
        same_screens(door, "title screen with menu on 24 rows")
        sysop = door.sysop
        check(sysop.text_at(24, 2, 11) == "Jean Tester", "status row 24: %r" % sysop.row(24))
        check(sysop.text_at(24, 42, 11) == "115200 Baud", "status row 24: %r" % sysop.row(24))
        check(" min. " in sysop.row(24)[71:], "no minutes left on row 24: %r" % sysop.row(24))
        check(sysop.colours(24, 1) == (0, 5), "status row colours %s" % (sysop.colours(24, 1),))
        check("VORDA Door Series" not in sysop.row(24), "the banner took the status row: %r" % sysop.row(24))
        door.send("1")
        door.wait_text("    Your Choice ?      ", 23, 8)
        same_screens(door, "instructions on 24 rows")
        door.terminate()
        check(door.wait_exit(2) == 0, "exit code not 0")
        check(ever_on_row(sysop, 24, "Returning to BBS..."), "the door's last message never on the status row")


def test_console_resized_during_the_call(binary, source):
    with Workdir(source, games_per_day=1) as w, Door(binary, w, "socket", console=True) as door:
        door.start(["--console={console}", w.door32(2, door.handle)])
        door.wait_text("    Your Choice ?      ", 19, 28)
        sysop = door.sysop
        door.wait_text("VORDA Door Series", 24, terminal=sysop)

        door.resize_console(24)
        door.send("1")
        door.wait_text("    Your Choice ?      ", 23, 8)
        door.wait_text("Jean Tester", 24, 2, terminal=sysop)
        same_screens(door, "instructions after the console went to 24 rows")

        door.resize_console(20, 60)
        door.send("2")
        door.wait_text("80 x 24 or more", terminal=sysop)
        check("60 x 20" in " ".join(sysop.rows()), "the size is not named:\n" + sysop.dump())
        log = (w.read("vorda.log") or b"").decode("utf-8", "replace")
        check("60 x 20" in log, "no note of the small console: %r" % log)

        door.resize_console(25)
        door.send("1")
        door.wait_text("    Your Choice ?      ", 23, 8)
        same_screens(door, "instructions after the console went back to 25 rows")
        door.wait_text("VORDA Door Series", 24, terminal=sysop)
        door.wait_text("Jean Tester", 25, 2, terminal=sysop)
        door.terminate()
        check(door.wait_exit(2) == 0, "exit code not 0")


if __name__ == "__main__":
    run_tests([test_console_mirrors_caller, test_console_of_24_rows, test_console_resized_during_the_call,
               test_callers_terminal_refused_as_console], parallel=True)
