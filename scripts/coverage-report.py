#!/usr/bin/env python3
"""Per-function source coverage from an llvm-cov JSON export.

coverage-report.py EXPORT.json FILE_SUFFIX [FILE_SUFFIX...]

For every function defined in a source file whose path ends with one of the suffixes: its
regions run and its branch edges taken (both outcomes of every condition count, so an `if`
gives two edges), then a total line per file. Functions the corpus never entered show 0.
"""
import json
import subprocess
import sys


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return out.stdout.splitlines()


def short(name):
    # corvex::FirmwareUpdate::Sequence(std::function<...> const&) -> FirmwareUpdate::Sequence
    name = name.split("(", 1)[0]
    parts = name.split("::")
    return "::".join(parts[-2:]) if len(parts) > 1 else name


def main():
    export, suffixes = sys.argv[1], sys.argv[2:]
    with open(export) as f:
        data = json.load(f)["data"][0]
    funcs = [fn for fn in data["functions"] if any(fn["filenames"][0].endswith(s) for s in suffixes)]
    names = demangle([fn["name"].split(":")[-1] for fn in funcs])
    rows = {}
    for fn, name in zip(funcs, names):
        regions = [r for r in fn["regions"] if r[7] == 0]  # code regions, not expansions or skips
        branches = fn.get("branches", [])
        key = (fn["filenames"][0], short(name))
        row = rows.setdefault(key, [0, 0, 0, 0])
        row[0] += sum(1 for r in regions if r[4] > 0)
        row[1] += len(regions)
        row[2] += sum((b[4] > 0) + (b[5] > 0) for b in branches)
        row[3] += 2 * len(branches)
    for suffix in suffixes:
        total = [0, 0, 0, 0]
        print(f"{suffix}")
        for (path, name), row in sorted(rows.items(), key=lambda kv: kv[0][1]):
            if not path.endswith(suffix):
                continue
            total = [a + b for a, b in zip(total, row)]
            edges = f"{row[2]}/{row[3]} ({100 * row[2] // row[3]}%)" if row[3] else "-"
            print(f"  {name:44} regions {row[0]:3}/{row[1]:<3}  branch edges {edges}")
        if total[3]:
            print(f"  {'(file)':44} regions {total[0]:3}/{total[1]:<3}  branch edges "
                  f"{total[2]}/{total[3]} ({100 * total[2] // total[3]}%)")


if __name__ == "__main__":
    main()
