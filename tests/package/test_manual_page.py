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
    """(options --help lists as entries of their own: a line that starts,
    after a short indent, with --NAME; every option --help names anywhere)."""
    text = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout
    entries = {m.group(1) for m in re.finditer(r"^ {1,8}(--[a-z0-9][a-z0-9-]*)", text, re.M)}
    named = set(re.findall(r"(?<![\w-])(--[a-z0-9][a-z0-9-]*)", text))
    return entries, named


def page_options(page):
    """(options the page describes as items, every option the page names)."""
    roff = open(page, encoding="utf-8").read()
    plain = re.sub(r"\\f[BIRP]|\\f\[[A-Z]*\]|\\[,/&]", "", roff).replace("\\-", "-")
    lines = plain.split("\n")
    items = {m.group(1) for i, line in enumerate(lines[1:], 1) if lines[i - 1].startswith(".TP")
             for m in [re.match(r"(--[a-z0-9][a-z0-9-]*)", line)] if m}
    named = set(re.findall(r"(?<![\w-])(--[a-z0-9][a-z0-9-]*)", plain))
    return items, named


def faults_of(help_entries, help_named, page_items, page_named):
    faults = []
    if not help_entries:
        faults.append("--help lists no option at all")
    if help_entries - page_items:
        faults.append("options --help lists that the page does not describe: %s" % sorted(help_entries - page_items))
    if page_items - help_named:
        faults.append("options the page describes that --help does not have: %s" % sorted(page_items - help_named))
    if help_named - page_named:
        faults.append("options --help names that the page does not: %s" % sorted(help_named - page_named))
    if page_named - help_named:
        faults.append("options the page names that the door does not have: %s" % sorted(page_named - help_named))
    return faults


def main():
    binary, page = sys.argv[1], sys.argv[2]
    faults = faults_of(*help_options(binary), *page_options(page))
    for f in faults:
        print("FAIL:", f)
    print("%d passed, %d failed" % (0 if faults else 1, 1 if faults else 0))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
