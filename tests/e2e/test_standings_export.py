"""vorda --standings in every format against the page the door itself
writes and shows: a call views the standings and is then ended, which
rewrites both bulletins from the same table; the ASCII format must equal
the ASCII bulletin byte for byte, the ANSI and UTF-8 formats must show the
caller's standings screen cell for cell, and the JSON must hold the page's
figures.  Errors go to standard error with a non-zero exit code, and
nothing is ever written."""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorlib import (CallerScreen, Door, Terminal, Workdir, check, make_week,  # noqa: E402
                     run_tests, seed_players)

PLAYERS = [("Other Player", 350, "20200000"), ("Jean Tester", 120, "00000000"), ('Zo\u00eb "Q" Smith', 75, "02000000")]


def standings(binary, work, *args):
    return subprocess.run([binary] + list(args), cwd=work.path, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=10)


def directory_state(work):
    return sorted((n, os.stat(work.file(n)).st_mtime_ns, os.stat(work.file(n)).st_size)
                  for n in os.listdir(work.path))


def rendered(data, encoding):
    term = Terminal(CallerScreen, encoding)
    term.feed(data)
    return [term.cells(r) for r in range(1, 20)]


def test_every_format_matches_the_page_the_door_writes(binary, source):
    with Workdir(source) as w:
        make_week(binary, w)
        # The caller has a row already, so the table in memory is the file's.
        seed_players(w, PLAYERS)
        with Door(binary, w, "stdio") as door:
            door.start([w.door_sys("COM0:STDIO")])
            door.wait_text("    Your Choice ?      ", 19, 28, timeout=10)
            door.send("2")
            door.wait_text("    Your Choice ?      ", 22, 8)
            door.wait_quiet(0.2)
            screen = [door.caller.cells(r) for r in range(1, 20)]
            door.terminate()
            check(door.wait_exit(5) == 0, "the door did not end with exit code 0")
        bulletin = w.read("VORDA.BLT")
        check(bulletin is not None and w.read("VORDACLR.BLT") is not None, "the door wrote no bulletins")
        before = directory_state(w)

        for option in ("--standings", "--standings=ascii"):
            r = standings(binary, w, option)
            check(r.returncode == 0 and r.stderr == b"", "--standings failed: %r" % r.stderr)
            check(r.stdout == bulletin, "%s is not the ASCII bulletin:\n%r\n%r" % (option, r.stdout, bulletin))

        ansi = standings(binary, w, "--standings=ansi")
        utf8 = standings(binary, w, "--standings=utf8")
        check(ansi.returncode == 0 and utf8.returncode == 0, "ansi or utf8 failed")
        check(utf8.stdout.decode("utf-8").encode("cp437") == ansi.stdout, "utf8 is not the ansi page in UTF-8")
        for name, data, encoding in (("ansi", ansi.stdout, "cp437"), ("utf8", utf8.stdout, "utf-8")):
            shown = rendered(data, encoding)
            for r in range(19):
                check(shown[r] == screen[r], "%s row %d differs from the caller's standings screen:\n%s\n%s"
                      % (name, r + 1, shown[r], screen[r]))
        check(ansi.stdout.endswith(b"\x1b[0m"), "the ansi page does not give back the default colours")

        page = json.loads(standings(binary, w, "--standings=json").stdout)
        lines = bulletin.decode("cp437").split("\r\n")
        check(page["highest_score"]["name"] in lines[2] and page["champion"]["name"] in lines[2],
              "champion or highest score not the page's: %r" % page)
        check(len(page["players"]) == 10, "not ten rows")
        for k, row in enumerate(page["players"]):
            cells = [c.strip() for c in lines[8 + k].split("\u2502")[1:6]]
            check([row["name"], str(row["score"]), str(row["days"]), str(row["average"])]
                  == [cells[0], cells[2], cells[3], cells[4]], "row %d: %r against %r" % (k + 1, row, cells))
            y, m, d = (int(x) for x in row["last_on"].split("-"))
            check(cells[1] == "%d/%d/%d" % (m, d, y), "row %d last on %r against %r" % (k + 1, row, cells[1]))
        check(page["players"][0]["name"] == "Other Player" and page["players"][0]["average"] == 175,
              "first row: %r" % page["players"][0])
        check(page["players"][2]["name"] == 'Zo\u00eb "Q" Smith', "a name not carried whole into the JSON")

        check(directory_state(w) == before, "--standings changed the game's directory")


def test_missing_or_damaged_score_file_is_an_error(binary, source):
    with Workdir(source) as w:
        before = directory_state(w)
        r = standings(binary, w, "--standings=json")
        check(r.returncode != 0 and r.stdout == b"", "no score file: exit %d, %r" % (r.returncode, r.stdout))
        check(b"no score file VORDA.ply" in r.stderr, "no clear message: %r" % r.stderr)
        check(directory_state(w) == before, "--standings wrote a file")

        w.write("VORDA.ply", b"\0" * 1000)
        r = standings(binary, w, "--standings")
        check(r.returncode != 0 and r.stdout == b"", "damaged score file: exit %d" % r.returncode)
        check(b"is damaged" in r.stderr and b"1000 bytes" in r.stderr, "no clear message: %r" % r.stderr)

        r = standings(binary, w, "--standings=html")
        check(b"ascii, ansi, utf8 or json" in r.stderr and r.stdout == b"", "a bad format: %r" % r.stderr)


if __name__ == "__main__":
    run_tests([test_every_format_matches_the_page_the_door_writes, test_missing_or_damaged_score_file_is_an_error])
