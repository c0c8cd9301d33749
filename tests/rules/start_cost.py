#!/usr/bin/python3
"""What a start may cost (HACKING.md, "What a start costs"), held on the
built door: one static program, no C++ streams or locales linked in, no
maths library.

    start_cost.py DOOR COMPILER [--may-be-dynamic | --sanitized]

COMPILER is the one the door was built with; it says where the C and the
maths libraries are, whose functions tell the maths library's apart.
--may-be-dynamic: a build that cannot make the static program (a compiler
that does not link it) is held to the rest.  --sanitized: the same for the
door under the sanitizers, whose runtime brings the maths library itself.
Exits 1 and says what broke which rule.
"""

import re
import subprocess
import sys

# What a C++ stream or a locale brings in: the locales' set-up, the
# streams' classes and their buffers.
STREAM_SYMBOLS = re.compile(
    r"std::locale::locale\(|std::locale::_Impl|std::ios_base::Init|std::basic_ios<|"
    r"std::basic_[io]?stream<|std::basic_[io]?stringstream<|std::basic_[io]?fstream<|"
    r"std::basic_stringbuf<|std::basic_filebuf<|std::(__cxx11::)?(num|money|time)_(get|put)<|"
    r"std::ctype<|std::codecvt<")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def exported_functions(library):
    names = set()
    for line in run("nm", "-D", "--defined-only", library).splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "TiW":
            names.add(fields[2].split("@")[0])
    return names


def library_path(compiler, name):
    path = run(compiler, "-print-file-name=" + name).strip()
    return path if "/" in path else None


def main():
    door, compiler = sys.argv[1], sys.argv[2]
    sanitized = "--sanitized" in sys.argv[3:]
    may_be_dynamic = sanitized or "--may-be-dynamic" in sys.argv[3:]
    faults = []

    headers = run("readelf", "-lW", door)
    dynamic = run("readelf", "-dW", door)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    if ("INTERP" in headers or needed) and not may_be_dynamic:
        faults.append("not one static program: it needs %s"
                      % (", ".join(needed) if needed else "the dynamic loader"))
    if any(n.startswith("libm.") for n in needed) and not sanitized:
        faults.append("the maths library is loaded")

    symbols = run("nm", "-C", door).splitlines() + run("nm", "-C", "-D", door).splitlines()
    streams = sorted({re.sub(r"^\s*[0-9a-f]*\s+\S\s+", "", s) for s in symbols if STREAM_SYMBOLS.search(s)})
    if streams:
        faults.append("C++ streams or locales are linked in (%d symbols), among them:\n    %s"
                      % (len(streams), "\n    ".join(streams[:8])))

    libm, libc = library_path(compiler, "libm.so.6"), library_path(compiler, "libc.so.6")
    if sanitized:
        pass
    elif not libm or not libc:
        faults.append("cannot find the C and maths libraries through %s" % compiler)
    else:
        maths_only = exported_functions(libm) - exported_functions(libc)
        defined = set()
        for line in run("nm", "--defined-only", door).splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[1] in "TtWi":
                defined.add(fields[2])
        linked = sorted(defined & maths_only)
        if linked:
            faults.append("functions of the maths library are linked in: %s" % ", ".join(linked[:8]))

    for fault in faults:
        print("%s: %s" % (door, fault))
    if faults:
        print("See HACKING.md, \"What a start costs\".")
        return 1
    print("%s: %s" % (door, "no streams or locales" if sanitized else
                        "no streams, locales or maths library" if may_be_dynamic else
                        "one static program; no streams, locales or maths library"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
