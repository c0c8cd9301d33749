#!/usr/bin/python3
"""Where the built door's messages for the sysop go: to vorda.log in the
working directory, to the system log when vorda.log cannot be written, to
standard error only when that is not the caller's line; never to the
caller.  And a drop file of port 0 that names no line is a caller on
standard I/O, who gets no sysop keys.

argv[1] is the vorda binary, argv[2] the source directory.
"""

import os
import time

from doorlib import Door, SystemLog, Workdir, check, run_tests

# The message names the file by its full path, which ends so.
CONFIG_MISSING = "/VORDA.CFG: No such file or directory"


def logged(w):
    return (w.read("vorda.log") or b"").decode("utf-8", "replace")


def test_stdio_caller_never_sees_a_startup_message(binary, source):
    """Standard error is the caller's pseudo-terminal, as standard-I/O BBS
    software starts a door: the message goes to vorda.log alone."""
    with Workdir(source) as w, Door(binary, w, "stdio", stderr_on_line=True) as door:
        os.remove(w.file("VORDA.CFG"))
        door.start([w.door_sys("COM0:STDIO")])
        check(door.wait_exit(5) == 0, "exit code not 0")
        time.sleep(0.2)  # what the door wrote last has reached the reader
        check(bytes(door.caller.raw) == b"", "the caller got %r" % bytes(door.caller.raw))
        check(CONFIG_MISSING in logged(w), "not in vorda.log: %r" % logged(w))


def test_free_standard_error_gets_it_too(binary, source):
    """The caller is on a socket; standard error is the BBS's log file."""
    with Workdir(source) as w, Door(binary, w, "socket") as door:
        door.start(["--socket={fd}", "nosuch/door.sys"])
        check(door.wait_exit(5) == 0, "exit code not 0")
        message = ("ERROR: NOSUCH/DOOR.SYS not found or BBS type not recognized: there is no file "
                   + os.path.realpath(w.path) + "/nosuch/door.sys.")
        check(door.stderr_text() == "\n" + message + "\n", "stderr: %r" % door.stderr_text())
        # The note names the file by its real path beside the upper-cased name.
        check(" " + message + "\n" in logged(w), "not in vorda.log: %r" % logged(w))
        check(bytes(door.caller.raw) == b"", "the caller got %r" % bytes(door.caller.raw))


def unwritable_log(kind, w):
    """vorda.log in a form the door must not write: a link (to a file the
    door must leave alone) or a directory."""
    if kind == "link":
        w.write("elsewhere", b"untouched\n")
        os.symlink(w.file("elsewhere"), w.file("vorda.log"))
    else:
        os.mkdir(w.file("vorda.log"))


def test_system_log_when_vorda_log_cannot_be_written(binary, source):
    if not SystemLog.available():
        raise AssertionError("unshare and mount are needed to capture the system log")
    for kind in ("link", "directory"):
        with Workdir(source) as w, Door(binary, w, "stdio", stderr_on_line=True, syslog=True) as door:
            unwritable_log(kind, w)
            os.remove(w.file("VORDA.CFG"))
            door.start([w.door_sys("COM0:STDIO")])
            check(door.wait_exit(5) == 0, "exit code not 0 (%s)" % kind)
            door.syslog.wait_for(CONFIG_MISSING)
            check(bytes(door.caller.raw) == b"", "the caller got %r" % bytes(door.caller.raw))
            if kind == "link":
                check(w.read("elsewhere") == b"untouched\n", "the link was followed")


def test_a_note_of_the_call_reaches_the_system_log(binary, source):
    """A note made during the call (the console refused: it is the caller's
    terminal) goes where a start-up message goes."""
    with Workdir(source) as w, Door(binary, w, "stdio", syslog=True) as door:
        os.mkdir(w.file("vorda.log"))
        door.start(["--stdio", "--console=" + os.ttyname(door.slave), w.door_sys("COM1:")])
        door.wait_text("    Your Choice ?      ", 19, 28, timeout=10)
        door.syslog.wait_for("is the caller's")
        door.terminate()
        check(door.wait_exit(2) == 0, "exit code not 0")


def test_port_zero_without_local_is_a_caller_on_standard_io(binary, source):
    """DOOR.SYS "COM0:" and no --local: the caller is on the door's
    terminal and gets the game; Esc j from there opens no shell."""
    with Workdir(source) as w, Door(binary, w, "stdio") as door:
        door.start([w.door_sys("COM0:")])
        door.wait_text("    Your Choice ?      ", 19, 28, timeout=10)
        door.send(b"\x1bj")
        time.sleep(0.3)
        door.send(b"echo SHELL-$((6*7))\r")
        time.sleep(0.5)
        check(b"SHELL-42" not in bytes(door.caller.raw), "the caller reached a shell")
        check(door.proc.poll() is None, "the door ended")
        door.terminate()
        check(door.wait_exit(2) == 0, "exit code not 0")


if __name__ == "__main__":
    run_tests([test_stdio_caller_never_sees_a_startup_message, test_free_standard_error_gets_it_too,
               test_system_log_when_vorda_log_cannot_be_written, test_a_note_of_the_call_reaches_the_system_log,
               test_port_zero_without_local_is_a_caller_on_standard_io], parallel=True)
