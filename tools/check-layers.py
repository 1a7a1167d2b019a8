#!/usr/bin/env python3
"""Prints the include graph of the folders of src/ and fails when it breaks the layering:
a circle between folders, core/ including anything of the project, dictionary/ including
settings/ or ui/, a folder including one of a higher layer, or a state record included from
more than three folders; or a system header of a desktop (Windows, X11, GTK, GLib, AT-SPI,
D-Bus) included outside that desktop's folder."""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")

# Highest first; a folder may include only folders of its own row or below.
LAYERS = [
    ["app"],
    ["shell", "wrap"],
    ["completion"],
    ["hotkeys"],
    ["ui", "output"],
    ["keyboard"],
    ["dictionary", "settings"],
    ["platform"],
    ["core"],
]
# Folders that only the platform build compiles; they sit on top of everything.
OUTSIDE = {"platform/win32", "platform/x11"}
# System headers that only one desktop's folder may include.
DESKTOP_HEADERS = {
    "platform/win32": re.compile(r"^(windows|windowsx|shellapi|oleacc|oleauto|ole2|objbase|imm|commctrl|shlobj|"
                                 r"uiautomation|winuser)\.h$", re.IGNORECASE),
    "platform/x11": re.compile(r"^(X11/|gtk/|gdk/|gdk-pixbuf/|glib|gio/|gobject/|atspi/|at-spi|dbus/|xkbcommon/)"),
}
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>')
# Headers that are records of state: who may see them is limited.
STATE_RECORDS = ["completion/typing_state.h"]
MAX_STATE_FOLDERS = 3

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    parts = path.split("/")
    if len(parts) >= 3 and "/".join(parts[:2]) in OUTSIDE:
        return "/".join(parts[:2])
    return parts[0]


def main():
    edges = defaultdict(set)
    includers = defaultdict(set)
    header_errors = []
    for dirpath, _, files in os.walk(ROOT):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, ROOT).replace(os.sep, "/")
            src = folder_of(rel)
            with open(full, encoding="utf-8") as f:
                for line in f:
                    sm = SYSTEM_INCLUDE.match(line)
                    if sm:
                        for owner, pattern in DESKTOP_HEADERS.items():
                            if pattern.match(sm.group(1)) and src != owner:
                                header_errors.append(f"{rel} includes <{sm.group(1)}>, which only {owner}/ may include")
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    target = m.group(1)
                    if not os.path.exists(os.path.join(ROOT, target)):
                        continue
                    dst = folder_of(target)
                    includers[target].add(src)
                    if dst != src:
                        edges[src].add(dst)

    rank = {f: i for i, row in enumerate(LAYERS) for f in row}
    errors = list(header_errors)
    folders = sorted(set(edges) | {d for ds in edges.values() for d in ds}, key=lambda f: (rank.get(f, -1), f))
    print("src/ folder graph (folder -> folders it includes):")
    for f in folders:
        print(f"  {f:16} -> {' '.join(sorted(edges.get(f, ()), key=lambda d: (rank.get(d, -1), d))) or '-'}")

    for f in folders:
        if f not in rank and f not in OUTSIDE:
            errors.append(f"{f}/ has no place in the layer order")
    for src, dsts in edges.items():
        for dst in dsts:
            if src in OUTSIDE:
                continue
            if dst in OUTSIDE:
                errors.append(f"{src}/ includes {dst}/, which only the platform build has")
            elif src in rank and dst in rank and rank[dst] < rank[src]:
                errors.append(f"{src}/ includes {dst}/ of a higher layer")
    if edges.get("core"):
        errors.append(f"core/ includes {' '.join(sorted(edges['core']))}/ (it must depend on nothing of the project)")
    for banned in ("settings", "ui"):
        if banned in edges.get("dictionary", ()):
            errors.append(f"dictionary/ includes {banned}/")

    # Circles, by depth-first search over the folder graph.
    state = {}
    stack = []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(edges.get(n, ())):
            if state.get(m) == 1:
                errors.append("circle: " + " -> ".join(stack[stack.index(m):] + [m]))
            elif m not in state:
                visit(m)
        stack.pop()
        state[n] = 2

    for n in folders:
        if n not in state:
            visit(n)

    for record in STATE_RECORDS:
        seen = includers.get(record, set())
        if len(seen) > MAX_STATE_FOLDERS:
            errors.append(f"{record} is included from {len(seen)} folders ({' '.join(sorted(seen))})")

    for e in errors:
        print("layer check: " + e, file=sys.stderr)
    if errors:
        return 1
    print("layer check: one-way, " + " > ".join("/".join(row) for row in LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
