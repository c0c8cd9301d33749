"""pyte's cell colours as PC colour numbers, for every test that reads a
screen rendered by pyte (the end-to-end tests and the local screen's
differential test)."""

# pyte's colour names to PC colour numbers.
PC_COLOUR = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4,
             "magenta": 5, "brown": 6, "white": 7}


def pc_colours(char):
    """A pyte cell's colours as PC colour numbers (foreground, background);
    bold is the bright half of the foreground."""
    fg = PC_COLOUR.get(char.fg, 7)
    bg = PC_COLOUR.get(char.bg, 0)
    if char.reverse:
        fg, bg = bg, fg
    if char.bold:
        fg |= 8
    return fg, bg
