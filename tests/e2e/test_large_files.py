#!/usr/bin/python3
"""Files of any size cost the door a bounded amount: a score file grown to
1 GiB (sparse, so the test takes no disk) is read only as far as its 4,275
bytes and one more, set aside by a rename (no copy: the disk used does not
grow), mended, and the caller plays, with the door's peak memory what it is
with the 4,275-byte file; --standings on it exits 1 with its message.

argv[1] is the vorda binary, argv[2] the source directory.
"""

import os
import subprocess

from doorlib import Door, Workdir, check, make_week, run_tests

GIB = 1 << 30


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def disk_used(work):
    return sum(os.lstat(work.file(n)).st_blocks * 512 for n in os.listdir(work.path))


def call_to_menu(binary, work):
    """The door's peak memory at the main menu of one call."""
    with Door(binary, work, "socket") as door:
        door.start(["--socket={fd}", work.door32(2, door.handle, real_name="Jean Tester")])
        door.wait_text("Your Choice ?", timeout=20)
        peak = peak_kb(door.proc.pid)
        door.terminate()
        door.wait_exit(5)
    return peak


def test_sparse_score_file(binary, source):
    with Workdir(source) as work:
        make_week(binary, work)
        sound_peak = call_to_menu(binary, work)
        with open(work.file("VORDA.ply"), "r+b") as f:
            f.truncate(GIB)

        out = subprocess.run([binary, "--standings"], cwd=work.path, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=20)
        check(out.returncode == 1, "--standings exited %d" % out.returncode)
        check(b"damaged: it has %d bytes" % GIB in out.stderr, "--standings said %r" % out.stderr)

        before = disk_used(work)
        peak = call_to_menu(binary, work)
        check(peak < sound_peak + 1024, "peak %d KB with the large file, %d KB without" % (peak, sound_peak))
        grown = disk_used(work) - before
        check(grown < 256 * 1024, "the disk used grew by %d bytes" % grown)
        aside = [n for n in os.listdir(work.path) if n.startswith("VORDA.ply.damaged-")]
        check(len(aside) == 1 and os.path.getsize(work.file(aside[0])) == GIB,
              "not set aside whole: %r" % aside)
        check(os.path.getsize(work.file("VORDA.ply")) == 4275, "the score file was not mended")


if __name__ == "__main__":
    run_tests([test_sparse_score_file])
