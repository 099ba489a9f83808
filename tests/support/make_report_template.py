#!/usr/bin/python3
"""Writes a report template stream as ReportList.StreamData holds it, with
Python's struct and zlib only (big-endian Qt 4.8 stream, qCompress form).

    make_report_template.py OUT VERSION [--raw] [--cut N] [--sqlite DB ID]

VERSION is major.minor.third.build. --raw skips the compression, --cut keeps
the first N bytes of the uncompressed stream, --sqlite stores the result as
the StreamData of row ID of ReportList in DB instead of writing OUT.
The content is the fixture the report tests expect (see SAMPLE below)."""
import struct
import sys
import zlib

SAMPLE = {
    "caption": "Shift", "grid": "808080", "rows": 3, "columns": 2, "cellFlag": 1,
    "rowHeights": [20, 30, 40], "columnWidths": [50, 60],
    "cells": [
        {"row": 0, "column": 1, "text": "Title", "type": 2, "input": 1, "write": 1, "tag": 144,
         "format": [1, 2, 3, 1], "onText": "On", "offText": "Off",
         "calc": [2, 1, 1, 1, 3, 2], "expression": "", "custom": "",
         "fonts": [["English", ["Arial", 14, 1, 0, 0, 0x84, 0x112233, 0x40AABBCC]],
                   ["Chinese", ["Droid Sans", 12, 0, 1, 1, 0x24, 0x445566, 0x10DDEEFF]]]},
        {"row": 2, "column": 0, "text": "", "type": 1, "input": 0, "write": 0, "tag": -1,
         "format": [0, 0, 0, 0], "onText": "", "offText": "",
         "calc": [1, 0, 1, 1, 1, 1], "expression": "1+2", "custom": "", "fonts": []},
    ],
    "spans": [[1, 0, 2, 2]],
    "history": [
        {"tag": 5, "group": 3, "area": [1, 0, 8, 4], "orientation": 1, "refresh": 2, "statistics": 0,
         "buttons": 1, "sortTag": -1, "ascending": 1, "timeColumn": -1, "rangeKind": 2, "minutes": 30,
         "period": 7, "hour": 6, "monthTag": -1, "month": 13, "startTag": 141, "endTag": 142,
         "kept": "kept", "trailer": [9, 8, "tail"], "columns": [[-1, 0, 0], [2, 1, 1]]},
    ],
}


def qstring(text):
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def i32(v):
    return struct.pack(">i", v)


def packed_version(text):
    major, minor, third, build = (int(p) for p in text.split("."))
    raw = bytes([5, build, third, (minor & 0x0F) << 4, (minor >> 4) & 0xFF, major, 0, 0])
    return struct.unpack("<q", raw)[0]


def has_trailer(v):
    def key(t):
        return (t[0], t[1], t[2], t[3])
    return key((0, 8, 8, 22)) < key(v) < key((0, 8, 9, 0)) or key(v) > key((0, 9, 0, 4))


def cell(c):
    out = i32(c["row"]) + i32(c["column"]) + qstring(c["text"])
    out += struct.pack(">bbb", c["type"], c["input"], c["write"]) + i32(c["tag"])
    out += struct.pack(">bbbb", *c["format"]) + qstring(c["onText"]) + qstring(c["offText"])
    kind, function, r1, c1, r2, c2 = c["calc"]
    out += struct.pack(">bbhhhh", kind, function, r1, c1, r2, c2)
    out += qstring(c["expression"]) + qstring(c["custom"])
    out += i32(len(c["fonts"]))
    for language, (family, *numbers) in c["fonts"]:
        out += qstring(language) + qstring(family)
        out += b"".join(struct.pack(">I", n & 0xFFFFFFFF) for n in numbers)
    return out


def history(h, version):
    out = i32(h["tag"]) + struct.pack(">H", h["group"]) + struct.pack(">HHHH", *h["area"])
    out += struct.pack(">B", h["orientation"]) + struct.pack(">H", h["refresh"])
    out += struct.pack(">BB", h["statistics"], h["buttons"])
    out += i32(h["sortTag"]) + struct.pack(">B", h["ascending"]) + i32(h["timeColumn"])
    out += struct.pack(">B", h["rangeKind"]) + i32(h["minutes"]) + struct.pack(">BB", h["period"], h["hour"])
    out += i32(h["monthTag"]) + i32(h["month"]) + i32(h["startTag"]) + i32(h["endTag"]) + qstring(h["kept"])
    if has_trailer(version):
        a, b, text = h["trailer"]
        out += struct.pack(">BB", a, b) + qstring(text)
    out += i32(len(h["columns"]))
    for tag, position, aggregate in h["columns"]:
        out += i32(tag) + struct.pack(">HB", position, aggregate)
    return out


def template(t, version_text):
    version = tuple(int(p) for p in version_text.split("."))
    out = struct.pack(">IBq", 4, 0, packed_version(version_text))  # QVariant(qlonglong)
    out += qstring(t["caption"]) + qstring(t["grid"]) + i32(t["rows"]) + i32(t["columns"])
    out += i32(0) + i32(0) + struct.pack(">b", t["cellFlag"]) + i32(1)
    for values in (t["rowHeights"], t["columnWidths"]):
        out += i32(len(values)) + b"".join(i32(v) for v in values)
    out += i32(len(t["cells"])) + b"".join(cell(c) for c in t["cells"])
    out += i32(len(t["spans"])) + b"".join(b"".join(i32(v) for v in s) for s in t["spans"])
    out += i32(len(t["history"])) + b"".join(history(h, version) for h in t["history"])
    return out


def main(argv):
    out_path, version = argv[1], argv[2]
    data = template(SAMPLE, version)
    if "--cut" in argv:
        data = data[:int(argv[argv.index("--cut") + 1])]
    if "--raw" not in argv:
        data = struct.pack(">I", len(data)) + zlib.compress(data)
    if "--sqlite" in argv:
        import sqlite3
        db, row_id = argv[argv.index("--sqlite") + 1], int(argv[argv.index("--sqlite") + 2])
        con = sqlite3.connect(db)
        con.execute("create table if not exists ReportList (Id INTEGER PRIMARY KEY, StreamData BLOB)")
        con.execute("insert or replace into ReportList (Id, StreamData) values (?, ?)", (row_id, data))
        con.commit()
        con.close()
        return
    with open(out_path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv)
