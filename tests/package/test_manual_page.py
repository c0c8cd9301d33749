"""The manual page lists exactly the options the door's --help lists.

Usage: test_manual_page.py VORDA VORDA.1

The page is made from --help, but the sections added to it by hand (files,
examples) name options too: an option --help lost, or one the page added,
is a fault either way.  Only the option names are compared, never the
wording around them.
"""

import re
import subprocess
import sys


def help_options(binary):
    """Options --help describes: a line that starts, after blanks, with --NAME."""
    text = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout
    return {m.group(1) for m in re.finditer(r"^\s+(--[a-z0-9][a-z0-9-]*)", text, re.M)}


def page_options(page):
    """(options the page describes as items, every option the page names)."""
    roff = open(page, encoding="utf-8").read()
    plain = re.sub(r"\\f[BIRP]|\\f\[[A-Z]*\]|\\[,/&]", "", roff).replace("\\-", "-")
    lines = plain.split("\n")
    items = {m.group(1) for i, line in enumerate(lines[1:], 1) if lines[i - 1].startswith(".TP")
             for m in [re.match(r"(--[a-z0-9][a-z0-9-]*)", line)] if m}
    named = set(re.findall(r"(?<![\w-])(--[a-z0-9][a-z0-9-]*)", plain))
    return items, named


def main():
    binary, page = sys.argv[1], sys.argv[2]
    wanted = help_options(binary)
    items, named = page_options(page)
    faults = []
    if not wanted:
        faults.append("--help lists no option at all")
    if wanted - items:
        faults.append("options --help lists that the page does not describe: %s" % sorted(wanted - items))
    if items - wanted:
        faults.append("options the page describes that --help does not list: %s" % sorted(items - wanted))
    if named - wanted:
        faults.append("options the page names that the door does not have: %s" % sorted(named - wanted))
    for f in faults:
        print("FAIL:", f)
    print("%d passed, %d failed" % (0 if faults else 1, 1 if faults else 0))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
