#!/usr/bin/python3
"""Telnet on an inherited socket: the door doubles 0xFF in what it sends
(and only when it speaks telnet), and the caller's telnet commands never
reach the menu as keys.

argv[1] is the vorda binary, argv[2] the source directory.
"""

import time

from doorlib import DO, DONT, IAC, SB, SE, WILL, WONT, Door, Workdir, check, run_tests

# A DOOR32.SYS alias with byte 0xFF (a non-breaking space in code page 437).
ALIAS = b"Ann\xffmarie"


def name_in_player_box(telnet):
    def test(binary, source):
        with Workdir(source, games_per_day=1) as w, Door(binary, w, "socket", telnet=telnet) as door:
            args = ["--telnet"] if telnet else []
            door.start(args + [w.door32(2, door.handle, alias=ALIAS)])
            door.wait_text("Your Choice ?", 19)
            door.send("3")
            door.wait_text("Player Name", 20)
            door.wait_for(lambda t: "marie" in t.row(22), "the caller's name in the player box")
            shown = door.caller.text_at(22, 2, 9).encode("cp437")
            check(shown == ALIAS, "the player box shows %r" % shown)
            received = bytes(door.received)
            doubled = ALIAS.replace(b"\xff", b"\xff\xff")
            if telnet:
                check(doubled in received, "0xFF of the name not doubled: %r" % received[-400:])
            else:
                check(ALIAS in received and doubled not in received, "0xFF changed without telnet")
    test.__name__ = "name_with_0xff_" + ("telnet" if telnet else "plain_socket")
    return test


def test_telnet_commands_are_not_keys(binary, source):
    with Workdir(source) as w, Door(binary, w, "socket", telnet=True) as door:
        door.start(["--telnet", "--socket={fd}", w.door32(2, door.handle)])
        door.wait_text("    3 -  Play Game            ", 17, 44)
        door.wait_quiet(0.2)
        offers = set(door.decoder.negotiations)
        check((WILL, 1) in offers and (WILL, 3) in offers, "the door offers no echo or go-ahead: %r" % offers)
        menu = door.caller.rows()
        # Option and data bytes are the menu's keys "1" to "4"; one command
        # is split across two sends.
        door.send(bytes([IAC, WILL, ord("3")]))
        door.send(bytes([IAC, DO, ord("1")]))
        door.send(bytes([IAC, SB, ord("2"), ord("4"), ord("3"), IAC, SE]))
        door.send(bytes([IAC]))
        time.sleep(0.05)
        door.send(bytes([WONT, ord("4"), IAC, DONT, ord("2")]))
        end = time.monotonic() + 1
        while time.monotonic() < end and not {(DONT, 51), (WONT, 49)} <= set(door.decoder.negotiations):
            time.sleep(0.01)
        check({(DONT, 51), (WONT, 49)} <= set(door.decoder.negotiations),
              "unknown options not refused: %r" % door.decoder.negotiations)
        time.sleep(0.3)
        check(door.caller.rows() == menu, "the menu reacted to telnet commands:\n" + door.caller.dump())
        check(door.proc.poll() is None, "the door ended on telnet commands")
        door.send("1")
        door.wait_text("                       VORDA  Instructions  ", 1, 1)


def test_a_subnegotiation_of_any_length_is_no_key(binary, source):
    """A terminal type of 70,000 bytes with "4" (Quit) among them, longer
    than any buffer of the protocol's, leaves the caller at the menu, and
    the door's memory is what it was."""
    with Workdir(source) as w, Door(binary, w, "socket", telnet=True) as door:
        door.start(["--telnet", "--socket={fd}", w.door32(2, door.handle)])
        door.wait_text("    3 -  Play Game            ", 17, 44)
        door.wait_quiet(0.2)
        menu = door.caller.rows()
        with open("/proc/%d/status" % door.proc.pid) as f:
            before = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
        body = bytearray(b"x" * 70000)
        body[100::1000] = b"4" * len(body[100::1000])
        door.send(bytes([IAC, SB, 24, 0]) + bytes(body) + bytes([IAC, SE]))
        time.sleep(0.5)
        check(door.proc.poll() is None, "the door ended on a subnegotiation")
        check(door.caller.rows() == menu, "the menu reacted to a subnegotiation:\n" + door.caller.dump())
        with open("/proc/%d/status" % door.proc.pid) as f:
            after = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
        check(after - before < 512, "the peak memory grew from %d KB to %d KB" % (before, after))
        door.send("1")
        door.wait_text("                       VORDA  Instructions  ", 1, 1)


if __name__ == "__main__":
    run_tests([name_in_player_box(True), name_in_player_box(False), test_telnet_commands_are_not_keys,
               test_a_subnegotiation_of_any_length_is_no_key],
              parallel=True)
