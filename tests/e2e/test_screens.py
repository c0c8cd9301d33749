#!/usr/bin/python3
"""What the caller's terminal shows, rendered by pyte from the door's bytes
over a pseudo-terminal on standard I/O (DOOR.SYS "COM0:STDIO"): the title
screen with the menu, the instructions, the standings page, the board
after a few placements, a whole game to its total, the closing standings
and the farewell; and what the score file holds afterwards.

argv[1] is the vorda binary, argv[2] the source directory.
"""

import datetime

from doorlib import (Door, Player, Workdir, cell_spot, check, make_week, read_records, run_tests,
                     seed_players)

SHADE = "\u2592"
EPOCH = datetime.datetime(1899, 12, 30)


def expect(door, spots, what):
    """Each spot is (row, column, text) or (row, column, text, (fg, bg)):
    the text stands there, its first cell in those colours."""
    for spot in spots:
        row, col, text = spot[:3]
        got = door.caller.text_at(row, col, len(text))
        check(got == text, "%s: row %d column %d shows %r, not %r\n%s"
              % (what, row, col, got, text, door.caller.dump()))
        if len(spot) > 3:
            colours = door.caller.colours(row, col)
            check(colours == spot[3], "%s: row %d column %d in colours %s, not %s"
                  % (what, row, col, colours, spot[3]))


TITLE_WITH_MENU = [
    (1, 1, SHADE * 79 + " ", (13, 5)),
    (2, 1, SHADE * 79 + " ", (13, 5)),
    (3, 1, SHADE * 2 + " " * 75 + SHADE * 2),
    (12, 13, "T H E   F A S T E R   S M A R T   S E T   W O R D   G A M E", (15, 0)),
    (14, 25, "Version 1.02   by", (11, 0)),
    (17, 8, "    1 -  View Instructions          ", (15, 0)),
    (18, 8, "    2 -  View Scores                ", (15, 0)),
    (17, 44, "    3 -  Play Game            ", (15, 0)),
    (18, 44, "    4 -  Quit to BBS          ", (15, 0)),
    (19, 28, "    Your Choice ?      ", (15, 0)),
    (20, 1, SHADE * 79 + " ", (13, 5)),
    (23, 1, SHADE * 79 + " ", (13, 5)),
]

INSTRUCTIONS_WITH_MENU_B = [
    (1, 1, "                       VORDA  Instructions  ", (12, 0)),
    (2, 1, "OBJECT OF THE GAME:", (4, 0)),
    (3, 1, "    To make as many 4, or 5 letter words in the 5 X 5 grid as possible, ", (11, 0)),
    (8, 1, "When a * appears for the letter, the player can use any letter for that turn", (13, 0)),
    (12, 1, "            100 points for either diagonal 5 letter word  ", (15, 0)),
    (16, 1, "words that are not in an English dictionary are NOT allowed.", (4, 0)),
    (19, 1, " the word RUST wouldn't be accepted if RUSTY was validated.    ", (3, 0)),
    (22, 8, "    2 -  View Scores                ", (15, 0)),
    (22, 44, "    3 -  Play Game            ", (15, 0)),
    (23, 44, "    4 -  Quit to BBS          ", (15, 0)),
    (23, 8, "    Your Choice ?      ", (15, 0)),
]

MENU_C = [
    (21, 8, "    1 -  View Instructions    ", (15, 0)),
    (21, 44, "    3 -  Play Game            ", (15, 0)),
    (22, 44, "    4 -  Quit to BBS          ", (15, 0)),
    (22, 8, "    Your Choice ?      ", (15, 0)),
]

BOARD = [
    (1, 15, "V O R D A  The Faster Smart Set Word Game ", (15, 0)),
    (3, 22, "       A    B    C    D    E    ", (7, 0)),
    (4, 26, "┌────┬────┬────┬────┬────┐", (13, 0)),
    (6, 26, "├────┼────┼────┼────┼────┤", (13, 0)),
    (9, 26, "│    │    │    │    │    │", (13, 0)),
    (14, 26, "└────┴────┴────┴────┴────┘", (13, 0)),
    (15, 22, "       A    B    C    D    E     ", (7, 0)),
    (5, 22, " 1 ", (7, 0)), (13, 53, " 5 ", (7, 0)),
    (4, 8, " ┌────┐", (5, 0)), (11, 62, " └────┘", (5, 0)),
    (7, 8, "  NEW  ", (15, 0)), (12, 8, " SAVED ", (15, 0)),
    (7, 63, "DISCARD", (15, 0)), (13, 62, " LETTER ", (15, 0)),
    (19, 1, "┌" + "─" * 25 + "┬" + "─" * 7 + "┬" + "─" * 42 + "┐", (9, 0)),
    (20, 1, "│       Player Name       │ Score │", (9, 0)),
    (22, 1, "│Jean Tester              │ 0     │", (9, 0)),
    (22, 2, "Jean Tester", (15, 0)),
    (23, 1, "└" + "─" * 25 + "┴" + "─" * 7 + "┴" + "─" * 42 + "┘", (9, 0)),
    (22, 40, "Playing game # 1 of  1 games.", (13, 0)),
]


def page_date(serial):
    d = EPOCH + datetime.timedelta(days=int(serial))
    text = "%d/%d/%d" % (d.month, d.day, d.year)
    if len(text) < 9:
        text = " " + text
    return text.ljust(10)


def weekday_today():
    """1 = Sunday .. 7 = Saturday."""
    return datetime.date.today().isoweekday() % 7 + 1


def week_with_other_player(binary, source):
    w = Workdir(source, games_per_day=1)
    make_week(binary, w)
    seed_players(w, [("Other Player", 350, "20200000")])
    return w


def standings_rows(w):
    """Rows 9 and 10 of the standings page before the call stores
    anything: the seeded player, then the caller's row as the admission
    fills it in memory."""
    records = read_records(w.read("VORDA.ply"))
    other = page_date(records[2][4])
    return [
        (1, 1, "┌" + "─" * 76 + "┐", (13, 0)),
        (2, 2, "    Last Week's Champ     -       V O R D A        -       Highest Score    ", (15, 5)),
        (7, 2, "  Player's Name            ", (14, 5)),
        (9, 1, "│ Other Player              │ %s │            350 │      2 │     175 │" % other),
        (9, 3, "Other Player", (12, 0)),
        (9, 31, other, (11, 0)),
        (10, 3, "Jean Tester              ", (12, 0)),
        (19, 1, "└" + "─" * 27 + "┴" + "─" * 12 + "┴" + "─" * 16 + "┴" + "─" * 8 + "┴" + "─" * 9 + "┘"),
    ]


def test_menu_instructions_standings_board(binary, source):
    with week_with_other_player(binary, source) as w, Door(binary, w, "stdio") as door:
        door.start([w.door_sys("COM0:STDIO")])
        door.wait_text("    Your Choice ?      ", 19, 28)
        door.wait_quiet(0.2)
        expect(door, TITLE_WITH_MENU, "title screen")

        door.send("1")
        door.wait_text("    Your Choice ?      ", 23, 8)
        door.wait_quiet(0.2)
        expect(door, INSTRUCTIONS_WITH_MENU_B, "instructions")

        door.send("2")
        door.wait_text("    Your Choice ?      ", 22, 8)
        door.wait_quiet(0.2)
        expect(door, standings_rows(w) + MENU_C, "standings page")

        door.send("3")
        player = Player(door)
        player.offer()
        expect(door, BOARD, "new board")
        check(door.caller.text_at(20, 40, 28) == "Working on letter number : 1", "letter number 1 not shown")
        first = player.letter
        check(door.caller.colours(5, 12) == (14, 0), "the letter on offer is not yellow")
        player.place_new("A", 1)
        player.offer()
        second = player.letter
        player.place_new("B", 2)
        player.offer()
        held = player.letter
        player.hold()
        player.offer()
        discarded = player.letter
        player.discard_new()
        player.offer()
        player.place_held("E", 1)
        player.offer()
        door.wait_quiet(0.2)
        expect(door, [
            (5, 29, first, (13, 0)), (7, 34, second, (13, 0)), (5, 49, held, (13, 0)),
            (10, 66, discarded, (12, 0)), (10, 11, "  "), (5, 66, " "),
            (18, 3, "Put letter in Grid, Save or Discard ? (G S or D)  ?  "),
            (20, 40, "Working on letter number : 5 ", (13, 0)),
        ], "board after placements")
        before = w.read("VORDA.ply")
        door.terminate()
        check(door.wait_exit(2) == 0, "exit code not 0")
        check(w.read("VORDA.ply") == before, "the score file changed although the game was not finished")


def test_whole_game_closing_standings_farewell(binary, source):
    with week_with_other_player(binary, source) as w, Door(binary, w, "stdio") as door:
        door.start([w.door_sys("COM0:STDIO")])
        door.wait_text("    Your Choice ?      ", 19, 28)
        door.send("3")
        player = Player(door)
        # Letters 1 and 2 go to the discards, the other 25 fill the grid
        # column by column; the game then ends by itself.
        player.offer()
        player.discard_new()
        player.offer()
        player.discard_new()
        grid = {}
        for column in "ABCDE":
            for row in range(1, 6):
                grid[column, row] = player.offer()
                player.place_new(column, row)
        check(player.number == 28, "letters left over")
        door.wait_text(" This games total points ", 22, 37, timeout=10)
        total = int(door.caller.text_at(22, 62, 6))
        check(door.caller.colours(22, 37) == (14, 0), "the game's total is not yellow")
        for (column, row), letter in grid.items():
            r, c = cell_spot(column, row)
            check(door.caller.text_at(r, c, 1) == letter, "cell %s%d lost its letter" % (column, row))
        check("Play another Game?" not in door.caller.row(18), "another game offered after the last one")

        door.wait_text("View The Top 12 Scores? ", 18, 3, timeout=10)
        check(door.caller.colours(18, 3) == (12, 0), "the standings question is not light red")
        door.send("Y")
        door.wait_text("Press Any Key ", 21, 34)
        check(door.caller.colours(21, 34) == (13, 0), "'Press Any Key' is not light magenta")
        records = read_records(w.read("VORDA.ply"))
        mine = [r for r in records[2:] if r[0].startswith(b"Jean Tester")]
        check(len(mine) == 1, "the caller is not in the score file once: %r" % mine)
        _, _, points, score, last_on, flags = mine[0]
        check(points == total and score == total, "stored %d/%d, the game showed %d" % (points, score, total))
        d = weekday_today()
        expected_flags = "".join("2" if i + 1 == d else "0" for i in range(8))
        check(flags.decode() == expected_flags, "day flags %r, expected %r" % (flags, expected_flags))
        # The page lists the players by score, the caller with one day.
        row = 9 if total > 350 else 10
        line = door.caller.row(row)
        check(line.startswith("│ Jean Tester ") and ("│%15d │%7d │" % (total, 1)) in line,
              "closing standings row %d: %r" % (row, line))

        door.send("x")
        today = datetime.date.today()
        if (today.month, today.day) in ((12, 23), (12, 24), (12, 25)):
            door.wait_text(" ,Wish You and Your Family A Merry Christmas", 4)
        door.wait_text("Ann Lee and ", 6, 1, timeout=8)
        check("thanks you for playing this game!" in door.caller.row(6), "farewell: %r" % door.caller.row(6))
        check(door.caller.colours(6, 1) == (11, 0), "farewell not in light cyan")
        door.wait_text("Returning you to The Example BBS", 8, 1)
        check(door.wait_exit(5) == 0, "exit code not 0")
        check(read_records(w.read("VORDA.ply")) == records, "the score file changed after the update")


if __name__ == "__main__":
    run_tests([test_menu_instructions_standings_board, test_whole_game_closing_standings_farewell],
              parallel=True)
