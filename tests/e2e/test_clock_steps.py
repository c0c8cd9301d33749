#!/usr/bin/python3
"""Host clocks that step back across Saturday midnight, on real door
processes with faked clocks (libfaketime; the shipped door is static and
never loads it, so these runs use the door linked against the shared C
library, build/vorda-dynamic, beside the door named on the command line):

- three calls at Sun 00:00:05, Sat 23:59:55 (a step of -10 s) and Sun
  00:00:08 begin one new week: the middle one is turned away with a note
  naming both times, the week's champion and the Sunday result stay;
- sixteen nodes whose clocks straddle midnight by up to two seconds call at
  once: one new week, every Sunday result kept, each Saturday caller told.

argv[1] is the vorda binary, argv[2] the source directory.
"""

import concurrent.futures
import datetime
import glob
import os
import struct

from doorlib import Door, Player, Workdir, check, read_records, run_tests

NOT_AVAILABLE = "The game is not available right now. Please try again later."
WEEK_ENDED = "A new week began while you played; this turn's score was not stored."
MAINTENANCE = "MONTHLY MAINTENANCE GENERATOR"
EPOCH = datetime.datetime(1899, 12, 30)


def dynamic_door(binary):
    """The door that libfaketime can reach: vorda-dynamic beside a static
    door, or the door itself when it is dynamic."""
    beside = os.path.join(os.path.dirname(binary), "vorda-dynamic")
    return beside if os.path.exists(beside) else binary


def clock_at(when):
    libs = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    check(libs, "libfaketime is missing: install the Debian package libfaketime (scripts/install-deps)")
    # A sanitized door's runtime wants to be the first library; the preloaded
    # clock comes before it, which is harmless here.
    asan = (os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
    return {"LD_PRELOAD": libs[0], "FAKETIME": "@" + when, "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC",
            "ASAN_OPTIONS": asan}


def serial(when):
    return (datetime.datetime.strptime(when, "%Y-%m-%d %H:%M:%S") - EPOCH).total_seconds() / 86400


def call(door_binary, work, name, when, play):
    """One call at `when`; with `play` a game is begun, quit at once and the
    turn stored.  Returns what the caller saw: "turned away", "stored",
    "week ended" or "menu", and whether the maintenance screen showed."""
    with Door(door_binary, work, "socket") as door:
        # Each node's drop file in a folder of its own, as a BBS keeps them.
        node = "node-" + name.replace(" ", "-")
        os.makedirs(work.file(node), exist_ok=True)
        lines = ["2", str(door.handle), "115200", "Test BBS", "1", name, "", "100", "60", "1", "1"]
        work.write(os.path.join(node, "DOOR32.SYS"), ("\n".join(lines) + "\n").encode())
        door.start(["--socket={fd}", os.path.join(node, "DOOR32.SYS")], env=clock_at(when))
        door.wait_for(lambda t: any(NOT_AVAILABLE in r or "Your Choice ?" in r for r in t.rows()),
                      "the menu or the notice", timeout=15)
        maintenance = MAINTENANCE.encode() in bytes(door.caller.raw)
        if any(NOT_AVAILABLE in r for r in door.caller.rows()):
            check(door.wait_exit(10) == 0, "exit code not 0")
            return "turned away", maintenance
        if not play:
            door.send("4")
            check(door.wait_exit(10) == 0, "exit code not 0")
            return "menu", maintenance
        Player(door).quit_at_once()
        door.wait_text("View The Top 12 Scores? ", 18, timeout=20)
        ended = WEEK_ENDED.encode() in bytes(door.caller.raw)
        door.send("N")
        check(door.wait_exit(10) == 0, "exit code not 0")
        return ("week ended" if ended else "stored"), maintenance


def week_with_champion(door_binary, work, week_best=700):
    """Saturday's files: the door makes them on Saturday evening, then the
    week's best player is put into row 3."""
    call(door_binary, work, "Seed Caller", "2025-03-15 20:00:00", play=False)
    data = bytearray(work.read("VORDA.ply"))
    week_of, last_on = read_records(data)[0][1], read_records(data)[0][4]
    data[57 * 2:57 * 3] = struct.pack("<25sdiid8s", b"Week Best".ljust(25), week_of, week_best, week_best,
                                      last_on, b"00000020")
    work.write("VORDA.ply", bytes(data))


def players(work):
    rows = read_records(work.read("VORDA.ply"))
    return rows[0], {r[0].decode("cp437").rstrip(): r for r in rows[2:] if not r[0].startswith(b"No One Yet")}


def test_a_step_back_across_midnight_begins_one_week(binary, source):
    door_binary = dynamic_door(binary)
    with Workdir(source, games_per_day=1) as work:
        week_with_champion(door_binary, work)
        what, maintenance = call(door_binary, work, "Sunday Caller", "2025-03-16 00:00:05", play=True)
        check(what == "stored" and maintenance, "the first Sunday call: %s, maintenance %s" % (what, maintenance))
        sunday = work.read("VORDA.ply")

        what, _ = call(door_binary, work, "Stepped Back", "2025-03-15 23:59:55", play=True)
        check(what == "turned away", "the call after the step back: %s" % what)
        check(work.read("VORDA.ply") == sunday, "the score file changed")
        log = (work.read("vorda.log") or b"").decode("cp437")
        for says in ("3/15/2025 23:59:55", "3/16/2025 00:00:00", "no new week was started"):
            check(says in log, "vorda.log does not say %r: %r" % (says, log))

        what, maintenance = call(door_binary, work, "Later Caller", "2025-03-16 00:00:08", play=False)
        check(what == "menu" and not maintenance, "the third call: %s, maintenance %s" % (what, maintenance))
        champion, rows = players(work)
        check(champion[0].rstrip() == b"Week Best" and champion[3] == 700, "the champion is %r" % (champion,))
        check("Sunday Caller" in rows and rows["Sunday Caller"][5] == b"20000000",
              "the Sunday result is gone: %r" % rows)
        check(int(champion[1]) == int(serial("2025-03-16 00:00:00")), "record 1 is not of the week of 3/16/2025")


def test_sixteen_nodes_straddling_midnight_begin_one_week(binary, source):
    door_binary = dynamic_door(binary)
    with Workdir(source, games_per_day=1) as work:
        week_with_champion(door_binary, work)
        clocks = ["2025-03-16 00:00:01", "2025-03-16 00:00:02", "2025-03-15 23:59:58", "2025-03-15 23:59:59"]
        nodes = [("Node %02d" % n, clocks[n % 4]) for n in range(16)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=16) as pool:
            results = list(pool.map(lambda node: call(door_binary, work, node[0], node[1], play=True), nodes))
        check(sum(m for _, m in results) == 1, "%d new weeks began" % sum(m for _, m in results))
        champion, rows = players(work)
        check(champion[0].rstrip() == b"Week Best" and champion[3] == 700, "the champion is %r" % (champion,))
        for (name, when), (what, _) in zip(nodes, results):
            if when.startswith("2025-03-16"):
                check(what == "stored", "%s on Sunday: %s" % (name, what))
                check(name in rows and rows[name][5] == b"20000000", "%s's Sunday result is gone: %r %r" % (name, results, rows))
            else:
                # Stored in the week that ended before another node began the
                # new one, told that the week ended, or turned away.
                check(what in ("stored", "week ended", "turned away"), "%s on Saturday: %s" % (name, what))
                check(name not in rows, "%s's Saturday turn is in the new week" % name)
        check(len(rows) == 8, "the new week holds %d players" % len(rows))


if __name__ == "__main__":
    run_tests([test_a_step_back_across_midnight_begins_one_week,
               test_sixteen_nodes_straddling_midnight_begin_one_week], parallel=True)
