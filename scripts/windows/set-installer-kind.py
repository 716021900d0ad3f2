#!/usr/bin/env python3
"""Sets the installer-kind marker in a built launcher executable.

The executable carries a 27-character marker text whose last three letters
name the installer it ships in (DEB, RPM, APP, MSI, NSS). Packaging rewrites
those three letters in place; the length, and so the executable, stays the
same. Usage: set-installer-kind.py <exe> <CODE> [--if-present]
"""
import re
import sys

# The first 24 characters of the marker, as the updater defines it.
PREFIX = b"CORVANE_INSTALLER_KIND__"
CODES = {"DEB", "RPM", "APP", "MSI", "NSS"}


def main() -> int:
    path, code = sys.argv[1], sys.argv[2]
    if code not in CODES:
        print(f"unknown installer kind {code}", file=sys.stderr)
        return 2
    data = bytearray(open(path, "rb").read())
    hits = [m.start() for m in re.finditer(re.escape(PREFIX) + b"[A-Z]{3}", data)]
    if not hits and "--if-present" in sys.argv:
        print(f"{path}: no installer-kind marker in this build; left as it is", file=sys.stderr)
        return 0
    if len(hits) != 1:
        print(f"{path}: expected one installer-kind marker, found {len(hits)}", file=sys.stderr)
        return 1
    data[hits[0] + len(PREFIX) : hits[0] + len(PREFIX) + 3] = code.encode()
    open(path, "wb").write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
