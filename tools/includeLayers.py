#!/usr/bin/env python3
"""Checks the layers of the engine from its includes: a folder includes only
itself and the folders below it. AI/ (the search) includes nothing outside
AI/; protocol/ (the engine's front end) includes only AI/ and itself; manager/
(engines and games) only AI/ and itself; the board and the match runner only
the manager core, AI/ and themselves, never each other.

    tools/includeLayers.py [source-root]

Prints every include that reaches up and exits with status 1 if there is one.
"""
import os
import re
import sys

# The folders checked and the top-level folders each may include.
ALLOWED = {
    "AI": {"AI"},
    "protocol": {"AI", "protocol"},
    "manager": {"AI", "manager"},
    "board": {"AI", "manager", "board"},
    "match": {"AI", "manager", "match"},
}
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    bad = []
    for folder, allowed in ALLOWED.items():
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match or "/" not in match.group(1):
                            continue
                        top = match.group(1).split("/")[0]
                        if top not in allowed:
                            bad.append(f"{os.path.relpath(path, root)}:{number}: {match.group(1)}")
    for line in bad:
        print(line)
    print(f"{len(bad)} includes reach up")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
