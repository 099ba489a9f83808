#!/usr/bin/python3
"""Writes ":/trends.dat" with Python's struct, independently of the panel's
code, from the same entries the project builder takes ("trends" of a
description, tag ids as numbers).

Usage: make_trend_records.py VERSION < entries.json > trends.dat
VERSION is the project's "a.b.c.d"; from 1.4.0.1 on, cycle and log records
end with one more int.

Layout (QDataStream of Qt 4.8, big-endian): int type; int key high; int key
low; int style; double axis; double maximum; int line type; int line width;
int maximum samples; QString colour; int; three QString; ten ints of the
type; QString name; the trailing int (buffer and bit trends always).
"""
import json
import struct
import sys

TYPES = {"buffer": 0, "bit": 1, "cycle": 2, "log": 3}
OWN = {
    0: {"tag": 0, "runTag": 2, "controlTag": 3, "tagB": 4, "controlTagB": 5, "bit": 6, "secondPair": 7, "batch": 9},
    1: {"tag": 0, "runTag": 2, "controlTag": 3, "bit": 6},
    2: {"tag": 0, "cycle": 1},
    3: {"tag": 0, "log": 8},
}


def qstring(text):
    if text is None:
        return struct.pack(">I", 0xFFFFFFFF)
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def record(entry, tail_from_version):
    kind = TYPES[entry["type"]]
    key = entry.get("key", [0, 0])
    out = struct.pack(">iiiiddiii", kind, key[1], key[0], entry.get("style", 3),
                      float(entry.get("axis", 0.0)), float(entry.get("max", 100.0)),
                      entry.get("lineType", 1), entry.get("width", 1), entry.get("samples", 100))
    out += qstring(entry.get("colour", "#ffffff"))
    out += struct.pack(">i", 0)
    out += qstring(None) * 3
    own = [-1, 0, -1, -1, -1, -1, 0, 0, 0, 0]
    for name, index in OWN[kind].items():
        if name in entry:
            own[index] = entry[name]
    if kind == 0 and "secondPair" not in entry:
        own[7] = 1 if "tagB" in entry else 0
    out += struct.pack(">10i", *own)
    out += qstring(entry.get("name"))
    if kind in (0, 1) or tail_from_version:
        out += struct.pack(">i", 0)
    return out


def main():
    version = tuple(int(part) for part in sys.argv[1].split("."))
    tail = version >= (1, 4, 0, 1)
    entries = json.load(sys.stdin)
    sys.stdout.buffer.write(b"".join(record(entry, tail) for entry in entries))


if __name__ == "__main__":
    main()
