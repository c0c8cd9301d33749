#!/usr/bin/python3
"""vorda.log holds one line per note: a drop file's name with a line end
in it (a BBS can pass one) gives one start-up note, its line end shown as
its picture, with the name as given beside the upper-cased one.

argv[1] is the vorda binary, argv[2] the source directory.
"""

from doorlib import Door, Workdir, check, run_tests


def test_a_line_end_in_a_name_stays_in_its_note(binary, source):
    with Workdir(source) as w, Door(binary, w, "socket") as door:
        door.start(["--socket={fd}", "no\nsuch\r.sys"])
        check(door.wait_exit(5) == 0, "exit code not 0")
        log = (w.read("vorda.log") or b"").decode("utf-8")
        lines = log.splitlines()
        check(len(lines) == 1, "not one line: %r" % log)
        # The upper-cased name, and the real path beside it, each with its
        # line ends shown as their pictures.
        check(" ERROR: NO\u25d9SUCH\u266a.SYS not found or BBS type not recognized: there is no file " in lines[0]
              and lines[0].endswith("/no\u25d9such\u266a.sys."), "logged: %r" % log)


if __name__ == "__main__":
    run_tests([test_a_line_end_in_a_name_stays_in_its_note])
