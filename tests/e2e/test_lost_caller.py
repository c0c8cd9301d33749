#!/usr/bin/python3
"""A caller who hangs up, on a socket and on a pseudo-terminal, at the main
menu and at a game prompt: the door is gone within two seconds, exit code
0, the score file unchanged.  And the caller's cursor keys at the game's
prompts, on a telnet socket and on a UTF-8 pseudo-terminal: the arrows are
no letters, also when a sequence comes in pieces.

argv[1] is the vorda binary, argv[2] the source directory.
"""

import time

import doorlib
from doorlib import CHOICE_PROMPTS, Door, Player, Workdir, cell_spot, check, make_week, run_tests

MENU = "    Your Choice ?      "


def new_caller_week(binary, source):
    w = Workdir(source, games_per_day=1)
    make_week(binary, w)
    return w


def start(door, w, transport):
    if transport == "socket":
        return door.start(["--socket={fd}", w.door_sys("COM1:")])
    return door.start([w.door_sys("COM0:STDIO")])


def hang_up(transport, where):
    def test(binary, source):
        with new_caller_week(binary, source) as w, Door(binary, w, "stdio" if transport == "pty" else "socket") as door:
            start(door, w, transport)
            door.wait_text(MENU, 19, 28)
            if where == "game":
                door.send("3")
                Player(door).offer()
            door.wait_quiet(0.2)
            before = w.read("VORDA.ply")
            gone = time.monotonic()
            door.hang_up()
            code = door.wait_exit(2)
            check(code == 0, "exit code %s after the hang-up" % code)
            check(w.read("VORDA.ply") == before, "the score file changed after the hang-up")
            print("    hang-up at the %s on a %s: gone in %.2f s" % (where, transport, time.monotonic() - gone))
    test.__name__ = "hang_up_at_%s_on_%s" % (where, transport)
    return test


def prompt_stays(door, row, col, text, what):
    """After the keys just sent, the prompt is still the one waiting."""
    door.wait_quiet(0.3)
    check(door.caller.text_at(row, col, len(text)) == text,
          "%s changed the prompt:\n%s" % (what, door.caller.dump()))


def cursor_keys(transport):
    def test(binary, source):
        telnet = transport == "telnet"
        with new_caller_week(binary, source) as w, Door(binary, w, "socket" if telnet else "stdio",
                                                        telnet=telnet) as door:
            if telnet:
                door.start(["--telnet", w.door32(2, door.handle)])
            else:
                door.caller = doorlib.Terminal(doorlib.CallerScreen, "utf-8")
                door.start(["--utf8", w.door_sys("COM0:STDIO")])
            door.wait_text(MENU, 19, 28)
            door.send("3")
            player = Player(door)
            letter = player.offer()
            choice = next(p for p in CHOICE_PROMPTS if p in door.caller.row(18))

            door.send("\x1b[D")  # Left: not D for Discard
            prompt_stays(door, 18, 3, choice, "the Left arrow")
            door.send("G")
            door.wait_text("Grid Column (A-E)  ?  ", 18, 3)
            # Down (not column B), torn after the ESC and after the [; then
            # Down as SS3 and Shift-Down.
            for piece in ("\x1b", "[", "B", "\x1bOB\x1b[1;2B"):
                door.send(piece)
                time.sleep(0.03)
            prompt_stays(door, 18, 3, "Grid Column (A-E)  ?  ", "the Down arrow")
            door.send("C")
            door.wait_text("Grid Row  (1-5) ? ", 18, 30)
            door.send("\x1b[A1")  # Up, then row 1
            door.wait_text("  Sure  (Y/N)   ? ", 18, 55)
            door.send("Y")
            r, c = cell_spot("C", 1)
            door.wait_for(lambda t: t.text_at(r, c, 1) == letter and t.colours(r, c) == (13, 0),
                          "%s placed in column C, row 1" % letter)
    test.__name__ = "cursor_keys_on_" + transport
    return test


if __name__ == "__main__":
    tests = [hang_up(t, where) for t in ("socket", "pty") for where in ("menu", "game")]
    tests += [cursor_keys("telnet"), cursor_keys("utf8")]
    run_tests(tests, parallel=True)
