"""vorda --standings in every format against the page the door itself
writes and shows: a call views the standings and is then ended, which
rewrites both bulletins from the same table; the ASCII format must equal
the ASCII bulletin byte for byte, the ANSI and UTF-8 formats must show the
caller's standings screen cell for cell, and the JSON must hold the page's
figures.  Errors go to standard error with a non-zero exit code, and
nothing is ever written."""

import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorlib import (CallerScreen, Door, Terminal, Workdir, check, make_week,  # noqa: E402
                     player_record, read_records, run_tests, seed_players)

PLAYERS = [("Other Player", 350, "20200000"), ("Jean Tester", 120, "00000000"), ('Zo\u00eb "Q" Smith', 75, "02000000")]


def standings(binary, work, *args):
    return subprocess.run([binary] + list(args), cwd=work.path, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=10)


def directory_state(work):
    return sorted((n, os.stat(work.file(n)).st_mtime_ns, os.stat(work.file(n)).st_size)
                  for n in os.listdir(work.path))


def documented_shape(source):
    """The fields of docs/standings-json.md's table: {path: type}."""
    with open(os.path.join(source, "docs", "standings-json.md"), encoding="utf-8") as f:
        rows = re.findall(r"^\| `([a-z_.\[\]]+)` \| ([a-z ]+) \|", f.read(), re.M)
    check(rows, "no fields found in docs/standings-json.md")
    return dict(rows)


TYPES = {
    "text": lambda v: isinstance(v, str),
    "whole number": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "date": lambda v: isinstance(v, str) and re.fullmatch(r"\d{4}-\d{2}-\d{2}", v) is not None,
    "true or false": lambda v: isinstance(v, bool),
    "object": lambda v: isinstance(v, dict),
    "object or null": lambda v: v is None or isinstance(v, dict),
    "list of objects": lambda v: isinstance(v, list) and all(isinstance(x, dict) for x in v),
}


def check_shape(page, shape):
    """Every documented field there with its type (below a null, nothing),
    and no field that is not documented."""
    def walk(value, path):
        if isinstance(value, dict):
            for key, child in value.items():
                sub = path + "." + key if path else key
                check(sub in shape, "field %s is not documented" % sub)
                check(TYPES[shape[sub]](child), "%s is not %s: %r" % (sub, shape[sub], child))
                walk(child, sub)
        elif isinstance(value, list):
            for item in value:
                walk(item, path + "[]")
    walk(page, "")
    for path, kind in shape.items():
        parent, _, key = path.rpartition(".")
        holders = [page]
        for part in parent.split(".") if parent else []:
            nxt = []
            for h in holders:
                v = h.get(part.rstrip("[]"))
                nxt.extend(v if part.endswith("[]") else [v] if v is not None else [])
            holders = nxt
        for h in holders:
            check(key in h, "documented field %s is missing" % path)
    check(page["format"] == "vorda-standings" and page["version"] == 1, "not the shape: %r" % page)


def rendered(data, encoding):
    term = Terminal(CallerScreen, encoding)
    term.feed(data)
    return [term.cells(r) for r in range(1, 20)]


def test_every_format_matches_the_page_the_door_writes(binary, source):
    with Workdir(source) as w:
        make_week(binary, w)
        # The caller has a row already, so the table in memory is the file's.
        seed_players(w, PLAYERS)
        # Last week's champion (row 1, which also holds the week) and the highest score ever (row 2).
        data = bytearray(w.read("VORDA.ply"))
        week_of, last_on = read_records(data)[0][1], read_records(data)[0][4]
        data[0:57] = player_record("Last Champ", 640, "22222220", week_of, last_on)
        data[57:114] = player_record("Best Ever", 980, "22222220", week_of - 21, last_on - 21)
        w.write("VORDA.ply", bytes(data))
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
        check_shape(page, documented_shape(source))
        lines = bulletin.decode("cp437").split("\r\n")
        check(page["champion"]["name"] == "Last Champ" and page["highest_score"]["name"] == "Best Ever"
              and "Last Champ" in lines[2] and "Best Ever" in lines[2], "champion or highest score: %r" % page)
        check(page["champion"]["points"] == 640 and page["highest_score"]["score"] == 980,
              "champion's or highest points: %r" % page)
        sunday = page["week"]["sunday"]
        y, m, d = (int(x) for x in page["highest_score"]["week_of"].split("-"))
        check("Week Of %d/%d/%d" % (m, d, y) in lines[4], "highest score's week: %r against %r" % (page, lines[4]))
        y, m, d = (int(x) for x in page["champion"]["week_of"].split("-"))
        check("On Week Of %d/%d/%d" % (m, d, y) in lines[4], "champion's week: %r against %r" % (page, lines[4]))
        check(sunday > page["champion"]["week_of"], "the champion's week is not before this one")
        check(page["week"]["current"], "the week is not the current one: %r" % page["week"])
        played = [lines[8 + k] for k in range(10) if "No One Yet" not in lines[8 + k]]
        check(len(page["players"]) == len(played) == 3, "not the three players: %r" % page["players"])
        for k, row in enumerate(page["players"]):
            cells = [c.strip() for c in played[k].split("\u2502")[1:6]]
            check([row["name"], str(row["score"]), str(row["days"]), str(row["average"])]
                  == [cells[0], cells[2], cells[3], cells[4]], "row %d: %r against %r" % (k + 1, row, cells))
            y, m, d = (int(x) for x in row["last_on"].split("-"))
            check(cells[1] == "%d/%d/%d" % (m, d, y), "row %d last on %r against %r" % (k + 1, row, cells[1]))
            check(row["place"] == k + 1, "row %d has place %r" % (k + 1, row["place"]))
        check(page["players"][0]["name"] == "Other Player" and page["players"][0]["average"] == 175,
              "first row: %r" % page["players"][0])
        check(page["players"][2]["name"] == 'Zo\u00eb "Q" Smith', "a name not carried whole into the JSON")

        check(directory_state(w) == before, "--standings changed the game's directory")


def test_json_of_a_week_nobody_played(binary, source):
    """A new score file: no champion, no highest score, no players, and no
    date but the week's Sunday."""
    with Workdir(source) as w:
        make_week(binary, w)
        r = standings(binary, w, "--standings=json")
        check(r.returncode == 0, "exit %d: %r" % (r.returncode, r.stderr))
        page = json.loads(r.stdout)
        check_shape(page, documented_shape(source))
        check(page["champion"] is None and page["highest_score"] is None and page["players"] == [],
              "somebody in a week nobody played: %r" % page)
        check(page["week"]["current"], "a new week is not the current one")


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
    run_tests([test_every_format_matches_the_page_the_door_writes, test_json_of_a_week_nobody_played,
               test_missing_or_damaged_score_file_is_an_error])
