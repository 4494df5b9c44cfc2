#!/usr/bin/env python3
"""Fails when a folder under src/ includes a folder above it, or when folders include each
other in a loop. The order of the layers, bottom up, is the one below; a new feature folder
goes into it at its place."""
import os
import re
import sys

LAYERS = [
    ["process"],  # how a program ends
    ["files"],  # writing a file whole or not at all
    ["i18n"],
    ["monitor"],
    ["link"],
    ["protocol"],
    ["session"],
    # features: each works on the Session; a feature may use one listed before it
    ["settings"], ["numbers"], ["events"], ["status", "voice", "clock"], ["firmware"], ["configfile"], ["maintenance"], ["script"],
    ["tool"],  # the aggregate: the Session and every feature
    ["checks", "visit"],  # the inspector's checks; the visit's record of the live status
    ["report"],  # the service report's content, read through the aggregate
    ["reportpdf"],  # its PDF layout, the one part that needs QtGui
    ["app", "cli", "sim"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]+"', re.M)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    level = {folder: i for i, row in enumerate(LAYERS) for folder in row}
    edges = {}
    problems = []
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        if folder not in level:
            problems.append(f"src/{folder}: not in the layer list of scripts/check-layers.py")
            continue
        for dirpath, _, files in os.walk(path):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                file = os.path.join(dirpath, name)
                with open(file, encoding="utf-8", errors="replace") as f:
                    for target in INCLUDE.findall(f.read()):
                        if target == folder or not os.path.isdir(os.path.join(root, target)):
                            continue
                        edges.setdefault(folder, set()).add(target)
                        if target not in level:
                            continue
                        # sim is a protocol peer: it may stand beside app and cli, never below them
                        if level[target] >= level[folder] and not (folder in ("app", "cli") and target == "sim"):
                            rel = os.path.relpath(file, os.path.join(root, ".."))
                            problems.append(f"{rel}: {folder} includes {target}, which is not below it")

    # A loop would also show above; this names it for the reader.
    def cycle_from(start):
        stack, seen = [(start, [start])], set()
        while stack:
            node, trail = stack.pop()
            for nxt in edges.get(node, ()):
                if nxt == start:
                    return trail + [start]
                if nxt not in seen:
                    seen.add(nxt)
                    stack.append((nxt, trail + [nxt]))
        return None

    for folder in sorted(edges):
        loop = cycle_from(folder)
        if loop:
            problems.append("loop: " + " -> ".join(loop))
            break

    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"layers hold: {len(edges)} folders, no include goes up")
    return 0


if __name__ == "__main__":
    sys.exit(main())
