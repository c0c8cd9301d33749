#!/usr/bin/python3
"""A caller on a socket who stops reading at a game prompt and keeps
pressing keys that make the door answer: once the line has taken no byte
for 60 seconds the door ends the call through the lost-carrier path, exit
code 0, the score file unchanged.  (The one real run of the 60 seconds;
the unit tests drive them from the fake clock.)

argv[1] is the vorda binary, argv[2] the source directory.
"""

import threading
import time

from doorlib import Door, Player, Workdir, check, make_week, run_tests


def test_stalled_caller_at_a_game_prompt(binary, source):
    with Workdir(source, games_per_day=1) as w:
        make_week(binary, w)
        with Door(binary, w, "socket") as door:
            door.start(["--socket={fd}", w.door_sys("COM1:")])
            door.wait_text("    Your Choice ?      ", 19, 28)
            door.send("3")
            Player(door).offer()
            door.send("G")
            door.wait_text("Grid Column (A-E)  ?  ", 18, 3)
            door.wait_quiet(0.2)
            before = w.read("VORDA.ply")

            door.stop_reading()
            stopped = time.monotonic()
            sock = door.caller_sock
            sock.setblocking(False)
            done = threading.Event()

            def keys():
                # Quit? No. Again and again: each pair redraws the prompt.
                while not done.is_set():
                    try:
                        sock.send(b"QN" * 32)
                    except BlockingIOError:
                        time.sleep(0.01)
                    except OSError:
                        return
            sender = threading.Thread(target=keys, daemon=True)
            sender.start()
            try:
                code = door.wait_exit(120)
            finally:
                done.set()
                sender.join(2)
            took = time.monotonic() - stopped
            check(code == 0, "exit code %s after the stall" % code)
            check(50 < took < 100, "the door left %.1f s after the caller stopped reading, not about 60 s" % took)
            check(w.read("VORDA.ply") == before, "the score file changed after the stall")
            print("    the door left %.1f s after the caller stopped reading" % took)


if __name__ == "__main__":
    run_tests([test_stalled_caller_at_a_game_prompt])
