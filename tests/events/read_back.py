#!/usr/bin/env python3
"""Reads a spreadsheet export with readers that share nothing with the program and prints its
cells as JSON: {"sheets": [{"name": ..., "rows": [[cell, ...], ...]}]}, a cell being
{"t": "date"|"text"|"number"|"empty", "v": ...}; dates as "YYYY-MM-DDTHH:MM:SS".
.xls through xlrd, .xlsx through zipfile and ElementTree, .csv through the csv module."""
import csv
import datetime
import json
import os
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

EPOCH = datetime.datetime(1899, 12, 30)


def iso(serial):
    t = EPOCH + datetime.timedelta(days=serial)
    t = t.replace(microsecond=0) + datetime.timedelta(seconds=round(t.microsecond / 1e6))
    return t.strftime("%Y-%m-%dT%H:%M:%S")


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path)
    sheets = []
    for sh in book.sheets():
        rows = []
        for r in range(sh.nrows):
            row = []
            for c in sh.row(r):
                if c.ctype == xlrd.XL_CELL_DATE:
                    row.append({"t": "date", "v": iso(c.value)})
                elif c.ctype == xlrd.XL_CELL_TEXT:
                    row.append({"t": "text", "v": c.value})
                elif c.ctype == xlrd.XL_CELL_NUMBER:
                    row.append({"t": "number", "v": c.value})
                else:
                    row.append({"t": "empty", "v": None})
            rows.append(row)
        sheets.append({"name": sh.name, "rows": rows})
    return sheets


NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
BUILTIN_DATES = set(range(14, 23)) | set(range(45, 48))


def is_date_code(code):
    code = re.sub(r'"[^"]*"|\\.|\[[^\]]*\]', "", code)
    return bool(re.search(r"[dmyhs]", code, re.I))


def read_xlsx(path):
    z = zipfile.ZipFile(path)
    assert z.testzip() is None, "corrupt member"
    names = z.namelist()
    for required in ("[Content_Types].xml", "xl/workbook.xml", "xl/styles.xml"):
        assert required in names, required + " missing"
    shared = []
    if "xl/sharedStrings.xml" in names:
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    styles = ET.fromstring(z.read("xl/styles.xml"))
    codes = {int(f.get("numFmtId")): f.get("formatCode") for f in styles.findall("m:numFmts/m:numFmt", NS)}
    date_styles = []
    for xf in styles.findall("m:cellXfs/m:xf", NS):
        fid = int(xf.get("numFmtId", "0"))
        date_styles.append(fid in BUILTIN_DATES or (fid in codes and is_date_code(codes[fid])))
    wb = ET.fromstring(z.read("xl/workbook.xml"))
    sheets = []
    for n, s in enumerate(wb.findall("m:sheets/m:sheet", NS), start=1):
        root = ET.fromstring(z.read("xl/worksheets/sheet%d.xml" % n))
        rows = []
        for row in root.findall("m:sheetData/m:row", NS):
            r = int(row.get("r")) - 1
            while len(rows) < r:
                rows.append([])
            cells = []
            for c in row.findall("m:c", NS):
                ref = re.match(r"([A-Z]+)", c.get("r")).group(1)
                col = 0
                for ch in ref:
                    col = col * 26 + ord(ch) - 64
                while len(cells) < col - 1:
                    cells.append({"t": "empty", "v": None})
                t = c.get("t")
                v = c.find("m:v", NS)
                if t == "s":
                    cells.append({"t": "text", "v": shared[int(v.text)]})
                elif t == "inlineStr":
                    cells.append({"t": "text", "v": "".join(x.text or "" for x in c.iter("{%s}t" % NS["m"]))})
                elif t == "str":
                    cells.append({"t": "text", "v": v.text or ""})
                elif v is None:
                    cells.append({"t": "empty", "v": None})
                elif date_styles[int(c.get("s", "0"))]:
                    cells.append({"t": "date", "v": iso(float(v.text))})
                else:
                    cells.append({"t": "number", "v": float(v.text)})
            rows.append(cells)
        sheets.append({"name": s.get("name"), "rows": rows})
    return sheets


def read_csv(path):
    raw = open(path, "rb").read()
    assert raw.startswith(b"\xef\xbb\xbf"), "no byte-order mark"
    text = raw[3:].decode("utf-8")
    rows = [[{"t": "text", "v": v} for v in row] for row in csv.reader(text.splitlines(True), delimiter=";")]
    return [{"name": "", "rows": rows}]


def unix_path(path):
    """A file a Windows test program under Wine names: Z: is this machine's root, C: the prefix's
    drive_c."""
    if len(path) > 2 and path[1] == ":" and path[2] in "/\\":
        rest = path[3:].replace("\\", "/")
        if path[0] in "zZ":
            return "/" + rest
        prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
        return os.path.join(prefix, "dosdevices", path[0].lower() + ":", rest)
    return path


def main():
    # read_back.py FILE [--out ANSWER]: with --out the answer goes to a file, written whole at
    # once (a Windows program under Wine cannot wait for a Linux program's end).
    path = unix_path(sys.argv[1])
    out = unix_path(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--out" else None
    ext = path.rsplit(".", 1)[-1].lower()
    try:
        answer = json.dumps({"sheets": {"xls": read_xls, "xlsx": read_xlsx, "csv": read_csv}[ext](path)},
                            ensure_ascii=False)
    except Exception as e:  # the waiting side learns why instead of waiting out its time
        if not out:
            raise
        answer = json.dumps({"error": repr(e)})
    if out:
        with open(out + ".part", "w", encoding="utf-8") as f:
            f.write(answer)
        os.replace(out + ".part", out)
    else:
        sys.stdout.write(answer)


if __name__ == "__main__":
    main()
