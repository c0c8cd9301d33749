#!/usr/bin/python3
"""A game directory the door cannot write: the caller is turned away before
the game with the polite notice and the farewell, the sysop is told why,
nothing is written, and the door's exit code is 0.  The door runs as an
ordinary user (root ignores file modes), from a copy of the binary in the
working directory so that the user can reach it wherever the build lies.

argv[1] is the vorda binary, argv[2] the source directory.
"""

import os
import shutil
import stat

from doorlib import Door, SystemLog, Workdir, check, make_week, run_tests

NOBODY = 65534
NOT_AVAILABLE = "The game is not available right now. Please try again later."


def as_ordinary_user(work, binary):
    """The command that starts the door's copy as user 65534 when run as
    root, the door's copy itself otherwise; the working directory and its
    files are handed to that user."""
    copy = work.file("vorda")
    shutil.copy(binary, copy)
    if os.geteuid() != 0:
        return copy, []
    for name in os.listdir(work.path) + [""]:
        os.chown(os.path.join(work.path, name), NOBODY, NOBODY)
    os.chmod(work.path, 0o755)
    return "setpriv", ["--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", copy]


def turned_away(binary, work, protect):
    """Runs one call after `protect` has made something unwritable; gives
    the door's standard error (where a headless door's notes also go) and
    what reached the system log (None where it cannot be caught)."""
    program, prefix = as_ordinary_user(work, binary)
    with Door(program, work, "socket", syslog=SystemLog.available()) as door:
        drop_file = work.door32(2, door.handle, real_name="Jean Tester")
        protect()
        before = {n: work.read(n) for n in os.listdir(work.path) if os.path.isfile(work.file(n))}
        door.start(prefix + ["--socket={fd}", drop_file])
        door.wait_text(NOT_AVAILABLE, timeout=10)
        door.wait_text("Returning you to", timeout=10)
        check(door.wait_exit(10) == 0, "exit code not 0")
        check("Your Choice" not in door.caller.dump(), "the caller reached the menu")
        errors = door.stderr_text()
        system_log = door.syslog.messages() if door.syslog else None
    for name, content in before.items():
        if name != "door.err":
            check(work.read(name) == content, "%s changed" % name)
    return errors, system_log


def test_read_only_game_directory(binary, source):
    with Workdir(source) as work:
        make_week(binary, work)
        errors, system_log = turned_away(binary, work, lambda: os.chmod(work.path, 0o555))
        note = "The game directory %s cannot take the game's files" % os.path.realpath(work.path)
        check(note in errors, "the sysop's note does not name the directory: %r" % errors)
        # vorda.log cannot be written there: the note goes to the system log.
        if system_log is not None:
            check(any(note in m for m in system_log), "the note is not in the system log: %r" % system_log)
        os.chmod(work.path, 0o755)


def test_read_only_score_file(binary, source):
    with Workdir(source) as work:
        make_week(binary, work)
        errors, _ = turned_away(binary, work, lambda: os.chmod(work.file("VORDA.ply"), 0o444))
        log = (work.read("vorda.log") or b"").decode("utf-8", "replace")
        for where, text in (("standard error", errors), ("vorda.log", log)):
            check(os.path.realpath(work.file("VORDA.ply")) in text and "read-only" in text,
                  "%s does not name the read-only score file: %r" % (where, text))
        check(stat.S_IMODE(os.stat(work.file("VORDA.ply")).st_mode) == 0o444, "the score file's mode changed")


if __name__ == "__main__":
    run_tests([test_read_only_game_directory, test_read_only_score_file], parallel=True)
