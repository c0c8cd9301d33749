"""The Debian package, built, checked and played from a scratch root.

Usage: test_package.py BUILD_DIR SOURCE_DIR

Makes the package with cpack from the build, checks its control fields and
runs lintian on it (any error fails), unpacks it into a scratch root with
dpkg -x, and runs the unpacked door: --version, --check on the installed
sample configuration, a whole game over a socket, then --standings.
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from doorlib import Door, Player, Workdir, check, run_tests  # noqa: E402
import test_manual_page  # noqa: E402

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
DATADIR = "/usr/share/vorda"


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


class Package:
    """The package made once for every test, unpacked into `root`."""
    made = None

    @classmethod
    def get(cls):
        if cls.made is None:
            cls.made = cls()
        return cls.made

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vorda-deb-")
        self.version = run([os.path.join(BUILD, "vorda"), "--version"]).stdout.split()[-1]
        made = run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                    "-B", os.path.join(self.dir, "out")])
        check(made.returncode == 0, "cpack failed:\n%s%s" % (made.stdout, made.stderr))
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.deb = os.path.join(self.dir, "out", "vorda_%s_%s.deb" % (self.version, arch))
        check(os.path.exists(self.deb), "no %s among %s" % (self.deb, os.listdir(os.path.join(self.dir, "out"))))
        self.root = os.path.join(self.dir, "root")
        unpacked = run(["dpkg", "-x", self.deb, self.root])
        check(unpacked.returncode == 0, "dpkg -x: %s" % unpacked.stderr)
        self.door = os.path.join(self.root, "usr/bin/vorda")

    def workdir(self, source):
        """A game directory with a copy of the installed sample
        configuration, its word lists looked up inside the scratch root."""
        w = Workdir(source)
        lines = open(os.path.join(self.root, DATADIR.lstrip("/"), "VORDA.CFG"), "rb").read().split(b"\n")
        lines[5] = b"1"  # one game a turn
        lines[12] = (self.root + DATADIR + "/dict").encode()
        w.write("VORDA.CFG", b"\n".join(lines))
        return w


def test_control_fields_and_lintian(binary, source):
    p = Package.get()
    fields = run(["dpkg-deb", "-f", p.deb]).stdout
    check(re.search(r"^Package: vorda$", fields, re.M), "package name: %s" % fields)
    check(re.search(r"^Version: %s$" % re.escape(p.version), fields, re.M), "version: %s" % fields)
    # The door is one static program: no library to depend on.
    check(not re.search(r"^(Pre-)?Depends:", fields, re.M), "dependencies of a static door: %s" % fields)
    linted = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", p.deb])
    check(linted.returncode == 0, "lintian (install it with scripts/test):\n%s%s" % (linted.stdout, linted.stderr))


def test_installed_files(binary, source):
    p = Package.get()
    wanted = ["usr/bin/vorda", "usr/share/man/man1/vorda.1.gz", "usr/share/vorda/VORDA.CFG",
              "usr/share/vorda/dict/A1.dic", "usr/share/vorda/dict/Z1.dic",
              "usr/share/doc/vorda/README.md", "usr/share/doc/vorda/LICENSE", "usr/share/doc/vorda/CHANGELOG.md",
              "usr/share/doc/vorda/copyright", "usr/share/doc/vorda/changelog.gz",
              "usr/share/doc/vorda/examples/vorda-door"]
    missing = [f for f in wanted if not os.path.isfile(os.path.join(p.root, f))]
    check(not missing, "not in the package: %s" % missing)
    check(os.access(os.path.join(p.root, "usr/share/doc/vorda/examples/vorda-door"), os.X_OK),
          "the wrapper is not executable")
    installed = open(os.path.join(p.root, "usr/share/vorda/VORDA.CFG"), "rb").read().split(b"\n")
    sample = open(os.path.join(source, "VORDA.CFG"), "rb").read().split(b"\n")
    check(installed[12] == (DATADIR + "/dict").encode(), "line 13 of the sample: %r" % installed[12])
    check(installed[:12] + installed[13:] == sample[:12] + sample[13:], "the sample's other lines changed")
    # The door needs no loader and no library at run time.
    program = run(["readelf", "-lW", "-d", p.door]).stdout
    check("INTERP" not in program and "(NEEDED)" not in program, "the door is not one static program")
    # The installed manual page is the door's.
    page = os.path.join(p.dir, "vorda.1")
    with gzip.open(os.path.join(p.root, "usr/share/man/man1/vorda.1.gz")) as z, open(page, "wb") as f:
        f.write(z.read())
    faults = test_manual_page.faults_of(*test_manual_page.help_options(p.door), *test_manual_page.page_options(page))
    check(not faults, "the installed manual page: %s" % "; ".join(faults))


def test_installed_door_plays(binary, source):
    p = Package.get()
    version = run([p.door, "--version"])
    check(version.returncode == 0 and version.stdout == "vorda %s\n" % p.version, "--version: %r" % version.stdout)
    with p.workdir(source) as w:
        checked = run([p.door, "--check"], cwd=w.path)
        check(checked.returncode == 0, "--check exit %d:\n%s%s" % (checked.returncode, checked.stdout, checked.stderr))
        check("%s/usr/share/vorda/dict/Z1.dic" % p.root in checked.stdout,
              "--check does not read the installed word lists:\n" + checked.stdout)
        with Door(p.door, w, "socket") as door:
            door.start(["--socket={fd}", w.door32(2, door.handle)])
            door.wait_text("    Your Choice ?      ", 19, 28, timeout=10)
            door.send("3")
            player = Player(door)
            player.offer()
            player.discard_new()
            player.offer()
            player.discard_new()
            for column in "ABCDE":
                for row in range(1, 6):
                    player.offer()
                    player.place_new(column, row)
            door.wait_text(" This games total points ", 22, 37, timeout=10)
            total = int(door.caller.text_at(22, 62, 6))
            door.wait_text("View The Top 12 Scores? ", 18, 3, timeout=10)
            door.send("N")
            check(door.wait_exit(10) == 0, "the door's exit code is not 0")
        standings = run([p.door, "--standings=utf8"], cwd=w.path)
        check(standings.returncode == 0, "--standings exit %d: %s" % (standings.returncode, standings.stderr))
        page = re.sub(r"\x1b\[[0-9;]*m", "", standings.stdout).split("\n")
        row = [line for line in page if line.startswith("│ Jean Tester ")]
        check(row and re.search(r"│ +%d │ +1 │" % total, row[0]),
              "--standings after a game of %d:\n%s" % (total, "\n".join(page)))


def test_install_prefix_named_by_the_sample(binary, source):
    """The sample's line 13 follows the prefix given when installing, not the
    configured one; DESTDIR moves the files, not what the sample names."""
    top = tempfile.mkdtemp(prefix="vorda-install-")
    try:
        for prefix, destdir in [(os.path.join(top, "x"), None), ("/opt/vorda", os.path.join(top, "d"))]:
            env = dict(os.environ, DESTDIR=destdir) if destdir else None
            done = run(["cmake", "--install", BUILD, "--prefix", prefix], env=env)
            check(done.returncode == 0, "cmake --install --prefix %s: %s" % (prefix, done.stderr))
            where = (destdir or "") + prefix
            cfg = open(os.path.join(where, "share/vorda/VORDA.CFG"), "rb").read().split(b"\n")
            check(cfg[12] == (prefix + "/share/vorda/dict").encode(),
                  "installed with --prefix %s%s: line 13 is %r" % (prefix, " and DESTDIR" if destdir else "", cfg[12]))
            check(os.path.isfile(os.path.join(where, "share/vorda/dict/A1.dic")), "no word lists under " + where)
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print("usage: test_package.py BUILD_DIR SOURCE_DIR")
        sys.exit(2)
    try:
        run_tests([test_control_fields_and_lintian, test_installed_files, test_installed_door_plays,
                   test_install_prefix_named_by_the_sample])
    finally:
        if Package.made:
            shutil.rmtree(Package.made.dir, ignore_errors=True)
