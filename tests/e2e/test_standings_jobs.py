#!/usr/bin/python3
"""The README's cron line and the shipped systemd service for the
standings, run as written (the door's path and the game's directory put in
for this machine): the login screen gets the new page when the door
succeeds, and stays as it was, with no half-written file beside it, when
the door fails (a misspelt format, no score file).

argv[1] is the vorda binary, argv[2] the source directory.
"""

import os
import re
import subprocess
import tempfile

from doorlib import Workdir, check, make_week, run_tests

OLD_SCREEN = b"\x1b[0mthe old login screen\r\n"


def readme_cron_command(source):
    """The crontab block of the README: SCREEN's value and the command of
    the entry (its five time fields left out)."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        block = re.search(r"```crontab\n(.*?)```", f.read(), re.S).group(1).splitlines()
    screen = [line.split("=", 1)[1] for line in block if line.startswith("SCREEN=")]
    entries = [line for line in block if line and not line.startswith("SCREEN=")]
    check(len(screen) == 1 and len(entries) == 1, "the README's crontab block: %r" % block)
    return entries[0].split(None, 5)[5]


def service_command(source):
    """The service's ExecStart as the shell gets it: systemd turns $$ into $."""
    with open(os.path.join(source, "examples", "vorda-standings.service"), encoding="utf-8") as f:
        line = re.search(r"^ExecStart=/bin/sh -c '(.*)'$", f.read(), re.M).group(1)
    return line.replace("$$", "$")


def run_job(command, binary, work, screen, fmt=None):
    """The job's command with this machine's paths, in a shell whose
    SCREEN is `screen`, as cron and systemd give it."""
    command = command.replace("/usr/local/bin/vorda", binary).replace("/srv/bbs/vorda", work.path)
    if fmt is not None:
        command = command.replace("--standings=ansi", "--standings=" + fmt)
    env = dict(os.environ, SCREEN=screen)
    # The service runs in the game's directory (WorkingDirectory=).
    return subprocess.run(["/bin/sh", "-c", command], cwd=work.path, env=env, capture_output=True, timeout=20)


def jobs(source):
    return (("the README's cron line", readme_cron_command(source)),
            ("the systemd service", service_command(source)))


def test_a_failing_door_leaves_the_login_screen_as_it_was(binary, source):
    for name, command in jobs(source):
        for fmt, why in (("ansii", "a misspelt format"), (None, "no score file")):
            with Workdir(source) as w, tempfile.TemporaryDirectory(prefix="vorda-art-") as art:
                screen = os.path.join(art, "vorda.ans")
                with open(screen, "wb") as f:
                    f.write(OLD_SCREEN)
                r = run_job(command, binary, w, screen, fmt)
                with open(screen, "rb") as f:
                    check(f.read() == OLD_SCREEN, "%s with %s changed the login screen" % (name, why))
                check(os.listdir(art) == ["vorda.ans"], "%s with %s left %r" % (name, why, os.listdir(art)))
                check(r.stderr.startswith(b"vorda: "), "%s with %s said nothing: %r" % (name, why, r.stderr))
                if name == "the systemd service":
                    check(r.returncode != 0, "the service did not fail with %s" % why)


def test_a_good_run_replaces_the_login_screen(binary, source):
    for name, command in jobs(source):
        with Workdir(source) as w, tempfile.TemporaryDirectory(prefix="vorda-art-") as art:
            make_week(binary, w)
            screen = os.path.join(art, "vorda.ans")
            with open(screen, "wb") as f:
                f.write(OLD_SCREEN)
            r = run_job(command, binary, w, screen)
            page = subprocess.run([binary, "--standings=ansi"], cwd=w.path, capture_output=True).stdout
            with open(screen, "rb") as f:
                check(f.read() == page, "%s did not put the page on the login screen: %r" % (name, r.stderr))
            check(os.listdir(art) == ["vorda.ans"], "%s left %r" % (name, os.listdir(art)))
            check(r.returncode == 0, "%s failed: %r" % (name, r.stderr))


if __name__ == "__main__":
    run_tests([test_a_failing_door_leaves_the_login_screen_as_it_was, test_a_good_run_replaces_the_login_screen])
