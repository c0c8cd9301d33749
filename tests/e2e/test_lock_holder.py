#!/usr/bin/python3
"""Another user of the host holds a read lock on VORDA.lck (through
setpriv, on a lock file an earlier door left readable by all): no node
waits for it for ever.

- At start-up the caller is turned away after about 30 s with the polite
  notice, and vorda.log names the lock file and its holder; the door has
  made the lock file its own user's and group's, so that user cannot open
  it again.
- At the score update the door waits about 60 s, then tells the caller the
  score could not be saved and notes it.
- A caller who hangs up during either wait frees the node at once at
  start-up, and within 2 s of the lock being granted at the score update,
  with the finished turn stored.

argv[1] is the vorda binary, argv[2] the source directory.
"""

import os
import shutil
import stat
import subprocess
import time

from doorlib import Door, Player, Workdir, check, make_week, read_records, run_tests

NOBODY = 65534
NOT_AVAILABLE = "The game is not available right now. Please try again later."
NOT_SAVED = "Your score could not be saved. The sysop has been told."
MENU = "Your Choice ?"

# Holds a read lock on the file named in argv[1] until its standard input
# closes; says "held" once it has it, or why it cannot open the file.
HOLDER = r"""
import fcntl, os, sys
try:
    fd = os.open(sys.argv[1], os.O_RDONLY)
except OSError as e:
    print(e.strerror, flush=True)
    sys.exit(1)
fcntl.lockf(fd, fcntl.LOCK_SH)
print("held", flush=True)
sys.stdin.read()
"""


class Holder:
    """The other user, holding a read lock on the game's lock file."""

    def __init__(self, work):
        os.chmod(work.path, 0o755)  # the other user may look into the game's directory
        self.proc = subprocess.Popen(
            (["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"] if os.geteuid() == 0
             else []) + ["/usr/bin/python3", "-c", HOLDER, work.file("VORDA.lck")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.said = self.proc.stdout.readline().strip()

    def release(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(5)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()


def readable_by_all_lock_file(work):
    """VORDA.lck as an earlier door made it: mode 0644."""
    with open(work.file("VORDA.lck"), "ab"):
        pass
    os.chmod(work.file("VORDA.lck"), 0o644)


def log_text(work):
    return (work.read("vorda.log") or b"").decode("cp437")


def start(door, work):
    door.start(["--socket={fd}", work.door32(2, door.handle, real_name="Jean Tester")])


def quit_the_game(door):
    """A game begun and quit at once: the turn goes to the score update."""
    Player(door).quit_at_once()
    door.wait_text("Updating Score Files...", 18, timeout=10)


def needs_setpriv():
    check(os.geteuid() != 0 or shutil.which("setpriv"), "setpriv is missing (util-linux)")


def test_start_up_turns_the_caller_away_after_30_seconds(binary, source):
    needs_setpriv()
    with Workdir(source) as work:
        make_week(binary, work)
        readable_by_all_lock_file(work)
        with Holder(work) as holder, Door(binary, work, "socket") as door:
            check(holder.said == "held", "the other user could not lock the file: %s" % holder.said)
            begun = time.monotonic()
            start(door, work)
            door.wait_text(NOT_AVAILABLE, timeout=40)
            waited = time.monotonic() - begun
            check(29 <= waited <= 35, "turned away after %.1f s" % waited)
            check(door.wait_exit(10) == 0, "exit code not 0")
            note = "The lock file %s was not granted within 30 seconds" % os.path.realpath(work.file("VORDA.lck"))
            check(note in log_text(work), "vorda.log does not say %r: %r" % (note, log_text(work)))
            check("(process %d)" % holder.proc.pid in log_text(work), "the holder is not named")
            print("    turned away after %.1f s" % waited)
        # The door owns the lock file: it is no longer readable by others,
        # and the other user cannot even open it now.
        if os.geteuid() == 0:
            mode = stat.S_IMODE(os.stat(work.file("VORDA.lck")).st_mode)
            check(mode & 0o007 == 0, "the lock file is still mode %o" % mode)
            with Holder(work) as again:
                check(again.said == "Permission denied", "the other user opened it: %s" % again.said)


def test_a_hang_up_during_the_start_up_wait_frees_the_node(binary, source):
    needs_setpriv()
    with Workdir(source) as work:
        make_week(binary, work)
        readable_by_all_lock_file(work)
        with Holder(work), Door(binary, work, "socket") as door:
            start(door, work)
            time.sleep(3)
            gone = time.monotonic()
            door.hang_up()
            check(door.wait_exit(2) == 0, "exit code not 0")
            print("    gone %.2f s after the hang-up" % (time.monotonic() - gone))


def test_the_score_update_gives_up_after_60_seconds(binary, source):
    needs_setpriv()
    with Workdir(source, games_per_day=1) as work:
        make_week(binary, work)
        with Door(binary, work, "socket") as door:
            start(door, work)
            door.wait_text(MENU, timeout=10)
            readable_by_all_lock_file(work)
            before = work.read("VORDA.ply")
            with Holder(work) as holder:
                check(holder.said == "held", "the other user could not lock the file: %s" % holder.said)
                quit_the_game(door)
                begun = time.monotonic()
                door.wait_text(NOT_SAVED, 18, timeout=75)
                waited = time.monotonic() - begun
                check(58 <= waited <= 70, "told after %.1f s" % waited)
                door.wait_text("View The Top 12 Scores? ", 18, timeout=10)
                door.send("N")
                check(door.wait_exit(10) == 0, "exit code not 0")
            check(work.read("VORDA.ply") == before, "the score file changed")
            check("was not granted within 60 seconds" in log_text(work) and "not stored" in log_text(work),
                  "vorda.log does not say so: %r" % log_text(work))
            print("    told after %.1f s" % waited)


def test_a_hang_up_while_the_score_waits_stores_it_once_granted(binary, source):
    needs_setpriv()
    with Workdir(source, games_per_day=1) as work:
        make_week(binary, work)
        with Door(binary, work, "socket") as door:
            start(door, work)
            door.wait_text(MENU, timeout=10)
            readable_by_all_lock_file(work)
            with Holder(work) as holder:
                quit_the_game(door)
                door.hang_up()
                time.sleep(8)
                check(door.proc.poll() is None, "the door left without storing the turn")
                granted = time.monotonic()
                holder.release()
                check(door.wait_exit(2) == 0, "exit code not 0")
                print("    gone %.2f s after the lock was granted" % (time.monotonic() - granted))
        names = [r[0].rstrip() for r in read_records(work.read("VORDA.ply"))[2:]]
        check(b"Jean Tester" in names, "the finished turn was not stored: %r" % names)


if __name__ == "__main__":
    run_tests([test_start_up_turns_the_caller_away_after_30_seconds,
               test_a_hang_up_during_the_start_up_wait_frees_the_node,
               test_the_score_update_gives_up_after_60_seconds,
               test_a_hang_up_while_the_score_waits_stores_it_once_granted], parallel=True)
