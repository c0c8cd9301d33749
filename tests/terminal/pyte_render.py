#!/usr/bin/python3
"""Renders texts with pyte, a VT100-style terminal emulator, on an 80 x 23
screen (the door's text window), for the local screen's differential test.

argv[1] names a file with one text per line, as hex digits of its CP437
bytes.  For each text, on a fresh screen, this prints 23 lines of 80 cells,
each cell as four hex digits (the CP437 byte, the PC foreground, the PC
background), then "cursor ROW COL", 1-based (COL is 81 while a wrap is
pending).  Exits with 77 when pyte is missing.
"""

import os
import sys

try:
    import pyte
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pyte_colours import pc_colours  # noqa: E402

COLUMNS, LINES = 80, 23


def cp437_byte(data):
    try:
        encoded = data.encode("cp437")
    except UnicodeEncodeError:
        return ord("?")
    return encoded[0] if len(encoded) == 1 else ord("?")


def render(raw):
    screen = pyte.Screen(COLUMNS, LINES)
    stream = pyte.Stream(screen)
    stream.feed(raw.decode("cp437"))
    out = []
    for y in range(LINES):
        row = screen.buffer[y]
        cells = []
        for x in range(COLUMNS):
            char = row[x]
            fg, bg = pc_colours(char)
            cells.append("%02x%x%x" % (cp437_byte(char.data), fg, bg))
        out.append("".join(cells))
    out.append("cursor %d %d" % (screen.cursor.y + 1, screen.cursor.x + 1))
    return out


def main():
    with open(sys.argv[1]) as texts:
        for line in texts:
            print("\n".join(render(bytes.fromhex(line.strip()))))


if __name__ == "__main__":
    main()
