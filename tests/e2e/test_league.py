"""A league of a hub and two boards on the loopback address, each board and
the hub with a mailer (binkd) of its own and password-protected sessions:
callers play a turn on each board, the boards' mailers carry the packets to
the hub, whose exec hook merges them; the hub's standings come back to both
boards, whose league bulletins and --standings=league show the players of
both with their points.  A forged packet (a board not in the league), a
duplicate and one cut short, carried the same way, are each set aside with
a note and change nothing."""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorlib import Door, Player, Workdir, check, read_records, run_tests  # noqa: E402

BINKD = shutil.which("binkd") or "/usr/sbin/binkd"
HUB, TWO, THREE = "2:5020/1", "2:5020/2", "2:5020/3"
PASSWORDS = {TWO: "second-secret", THREE: "third-secret"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def league_file(node, name, folder, members=()):
    lines = ["# the test league", "league = Loopback League", "address = " + node, "board = " + name,
             "hub = " + HUB, "seed = loopback", "games = 1", "wildcards = 1",
             "outbound = " + os.path.join(folder, "outb"), "inbound = " + os.path.join(folder, "inb"),
             "ascii-bulletin = " + os.path.join(folder, "LEAGUE.ASC"),
             "color-bulletin = " + os.path.join(folder, "LEAGUE.ANS"), "batch-minutes = 0"]
    lines += ["member = %s %s" % m for m in members]
    return ("\n".join(lines) + "\n").encode()


def mailer(folder, node, port, binary, peers, files):
    """binkd's configuration for one node, and the wrapper its exec hook
    runs: the door in the node's game directory."""
    for sub in ("outb", "inb", "inb-insecure"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    wrapper = os.path.join(folder, "vorda-door")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\ncd %s && exec %s \"$@\"\n" % (folder, binary))
    os.chmod(wrapper, 0o755)
    lines = ["domain fidonet %s 2" % os.path.join(folder, "outb"), "address %s@fidonet" % node,
             'sysname "%s"' % node, 'sysop "test"', 'location "loopback"', "nodeinfo 115200,TCP,BINKP",
             "log " + os.path.join(folder, "binkd.log"), "loglevel 4", "conlog 0",
             "iport %d" % port, "listen 127.0.0.1",
             "inbound " + os.path.join(folder, "inb"), "inbound-nonsecure " + os.path.join(folder, "inb-insecure"),
             "rescan-delay 1", "call-delay 1", "send-if-pwd",
             'exec "!%s --league-merge --received=*F --sender=*A0 --protected=*P" *%s*' % (wrapper, files)]
    for peer, peer_port, password in peers:
        lines.append("node %s@fidonet 127.0.0.1:%d %s" % (peer, peer_port, password))
    path = os.path.join(folder, "binkd.cfg")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def play_turn(binary, work, name):
    with Door(binary, work, "stdio") as door:
        door.start([work.door_sys("COM0:STDIO", name=name)])
        door.wait_text("    Your Choice ?      ", 19, 28, timeout=10)
        door.send("3")
        player = Player(door)
        # Two letters to the discards, the other 25 fill the grid.
        for _ in range(2):
            player.offer()
            player.discard_new()
        for column in "ABCDE":
            for row in range(1, 6):
                player.offer()
                player.place_new(column, row)
        door.wait_text("View The Top 12 Scores? ", 18, 3, timeout=15)
        door.send("N")
        check(door.wait_exit(10) == 0, "the door did not end with exit code 0")
    rows = [r for r in read_records(work.read("VORDA.ply"))[2:] if r[0].rstrip() == name.encode()]
    check(len(rows) == 1, "%s was not stored" % name)
    return rows[0][3]


def seal(body):
    """A league file's last line, as a forger who knows the format writes it."""
    h = 0xcbf29ce484222325
    for byte in body:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return body + b"end %d %016x\n" % (body.count(b"\n"), h)


def poll_hub(config):
    run = subprocess.run([BINKD, "-p", "-P", HUB, config], capture_output=True, timeout=60)
    check(run.returncode == 0, "binkd's poll of the hub failed: %r" % run.stderr[-400:])


def door(binary, folder, *args):
    return subprocess.run([binary] + list(args), cwd=folder, capture_output=True, timeout=20,
                          stdin=subprocess.DEVNULL)


def league_json(binary, folder):
    run = door(binary, folder, "--standings=league:json")
    check(run.returncode == 0, "--standings=league failed: %r" % run.stderr)
    return {(p["name"], p["board"]): p["points"] for p in json.loads(run.stdout)["players"]}


def test_a_hub_and_two_boards(binary, source):
    root = tempfile.mkdtemp(prefix="vorda-league-")
    hub_pid = None
    try:
        hub = os.path.join(root, "hub")
        os.makedirs(hub)
        ports = {HUB: free_port(), TWO: free_port(), THREE: free_port()}
        hub_cfg = mailer(hub, HUB, ports[HUB], binary,
                         [(TWO, ports[TWO], PASSWORDS[TWO]), (THREE, ports[THREE], PASSWORDS[THREE])], "vlp-")
        with open(os.path.join(hub, "VORDA.LEA"), "wb") as f:
            f.write(league_file(HUB, "Hub", hub, [(TWO, "Second Board"), (THREE, "Third Board")]))
        boards = {}
        for node, name in ((TWO, "Second Board"), (THREE, "Third Board")):
            work = Workdir(source)
            work.write("VORDA.LEA", league_file(node, name, work.path))
            cfg = mailer(work.path, node, ports[node], binary, [(HUB, ports[HUB], PASSWORDS[node])], "vls-")
            boards[node] = (work, cfg)
        two, three = boards[TWO][0], boards[THREE][0]

        check_text = door(binary, two.path, "--check").stdout.decode()
        check("league games per turn: 1 (in place of configuration line 6)" in check_text,
              "--check does not say the league overrides line 6:\n" + check_text)

        points = {("Jean Tester", "Second Board"): play_turn(binary, two, "Jean Tester"),
                  ("Ann Other", "Third Board"): play_turn(binary, three, "Ann Other")}
        check(two.read("VORDA.DAT") == three.read("VORDA.DAT"), "the boards deal different letters")

        hub_log = open(os.path.join(hub, "binkd.out"), "wb")
        hub_proc = subprocess.Popen([BINKD, "-s", hub_cfg], stdout=hub_log, stderr=subprocess.STDOUT, cwd=hub)
        hub_pid = hub_proc.pid
        for _ in range(50):
            try:
                socket.create_connection(("127.0.0.1", ports[HUB]), timeout=0.2).close()
                break
            except OSError:
                import time
                time.sleep(0.1)
        # Each board sends its packet; the hub's cron run sends the merged
        # standings to both, which take them in at their next poll.
        poll_hub(boards[TWO][1])
        poll_hub(boards[THREE][1])
        merged = door(binary, hub, "--league-merge")
        check(merged.returncode == 0, "the hub's merge failed: %r" % merged.stderr)
        poll_hub(boards[TWO][1])
        poll_hub(boards[THREE][1])

        for work in (two, three):
            bulletin = work.read("LEAGUE.ASC")
            check(bulletin is not None, "no league bulletin on " + work.path)
            text = bulletin.decode("cp437")
            for (name, board), p in points.items():
                line = [l for l in text.split("\r\n") if "%s @ %s" % (name, board) in l]
                check(len(line) == 1 and (" %d " % p) in line[0], "%s @ %s with %d points not in:\n%s" %
                      (name, board, p, text))
            check(b"@X0C" in work.read("LEAGUE.ANS"), "the colour bulletin has no colour codes")
            check(league_json(binary, work.path) == points, "--standings=league shows %r, not %r" %
                  (league_json(binary, work.path), points))
            state = work.read("VORDA.LGS").decode()
            check("merged 1\n" in state, "the hub's standings do not name the board's packet:\n" + state)

        # A forged packet (a board not in the league), a duplicate and one
        # cut short, carried by the second board's mailer.
        standings = open(os.path.join(hub, "VORDA.LGT"), "rb").read()
        extra = os.path.join(two.path, "extra")
        os.makedirs(extra)
        packet = two.read("league-out/vlp-2-5020-2-1")
        forged = seal(packet[:packet.rindex(b"end ")].replace(b"board 2:5020/2", b"board 2:5020/9"))
        files = {"vlp-forged": forged, "vlp-2-5020-2-1": packet, "vlp-cut": packet[:len(packet) // 2]}
        for name, data in files.items():
            with open(os.path.join(extra, name), "wb") as f:
                f.write(data)
        with open(os.path.join(two.path, "outb", "139c0001.flo"), "a") as f:
            for name in files:
                f.write(os.path.join(extra, name) + "\n")
        poll_hub(boards[TWO][1])
        refused = os.path.join(hub, "league-refused")
        for name, why in (("vlp-forged", "not in the league"), ("vlp-2-5020-2-1", "duplicate"),
                          ("vlp-cut", "cut short")):
            note = os.path.join(refused, name + ".why")
            check(os.path.exists(note), "no note for %s in %s" % (name, refused))
            text = open(note).read()
            check(why in text, "the note for %s does not say %r: %s" % (name, why, text))
        check(open(os.path.join(hub, "VORDA.LGT"), "rb").read() == standings,
              "a refused packet changed the league's standings")
    finally:
        if hub_pid:
            hub_proc.terminate()
            hub_proc.wait(10)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    if not os.path.exists(BINKD):
        print("binkd is missing: install the Debian package binkd (scripts/install-deps)")
        print("0 passed, 1 failed")
        sys.exit(1)
    run_tests([test_a_hub_and_two_boards])
