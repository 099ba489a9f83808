#!/usr/bin/python3
"""Builds project and firmware archives for the update tests with Python's
zipfile, struct and zlib, independently of the panel's code.

  make_project_archive.py OUT [--kind 1|2] [--version 1.4.0.76] [--device-type 2]
      [--form 40|16|172] [--marker] [--db FILE] [--no-db] [--alter-db]
      [--file NAME=TEXT]... [--big NAME=BYTES] [--evil NAME] [--link NAME=TARGET]
      [--ini KEY=VALUE]...
"""
import argparse
import stat
import struct
import sys
import zipfile
import zlib


def version_bytes(text, device_type):
    major, minor, third, build = (int(x) for x in text.split("."))
    return bytes([5, build & 0xFF, third & 0xFF, (minor & 0x0F) << 4, 0, major & 0xFF, 1, device_type & 0xFF])


def record(form, kind, version, device_type, crc):
    hi, lo = crc >> 16, crc & 0xFFFF
    if form == 40:
        b = bytearray(40)
        b[0:4] = b"hmi\0"
        struct.pack_into("<HHHI", b, 4, 40, 3, 1, 0)
        struct.pack_into("<I", b, 16, kind)
        b[24:32] = version_bytes(version, device_type)
        struct.pack_into("<HH", b, 32, hi, lo)
        return bytes(b)
    major, minor, third, build = (int(x) for x in version.split("."))
    packed = (third & 0xFF) | ((minor & 0x0F) << 8)
    if form == 16:
        b = bytearray(16)
        b[0:4] = b"hmi\0"
        b[4] = device_type
        struct.pack_into("<H", b, 6, packed)
        struct.pack_into("<HH", b, 12, hi, lo)
        return bytes(b)
    b = bytearray(172)
    b[0:4] = b"hmi\0"
    b[6] = device_type
    struct.pack_into("<HH", b, 8, packed, kind)
    struct.pack_into("<HH", b, 48 if kind == 1 else 88, hi, lo)
    return bytes(b)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--kind", type=int, default=1)
    p.add_argument("--version", default="1.4.0.76")
    p.add_argument("--device-type", type=int, default=2)
    p.add_argument("--form", type=int, default=40)
    p.add_argument("--marker", action="store_true")
    p.add_argument("--db")
    p.add_argument("--no-db", action="store_true")
    p.add_argument("--alter-db", action="store_true")
    p.add_argument("--file", action="append", default=[])
    p.add_argument("--big", action="append", default=[])
    p.add_argument("--evil", action="append", default=[])
    p.add_argument("--link", action="append", default=[])
    p.add_argument("--ini", action="append", default=[])
    a = p.parse_args()
    checked = "runtime.db" if a.kind == 1 else "firmware"
    content = open(a.db, "rb").read() if a.db else b"SQLite format 3\0" + bytes(range(256)) * 8
    crc = zlib.crc32(content) & 0xFFFFFFFF
    if a.alter_db:
        content = content[:-1] + bytes([content[-1] ^ 0xFF])
    with zipfile.ZipFile(a.out, "w", zipfile.ZIP_DEFLATED) as z:
        if a.marker:
            z.writestr("version", record(40, a.kind, "0.9.0.9", a.device_type, 0))
            z.writestr("newVersion", record(a.form, a.kind, a.version, a.device_type, crc))
        else:
            z.writestr("version", record(a.form, a.kind, a.version, a.device_type, crc))
        if not a.no_db:
            z.writestr(checked, content)
        ini = "[General]\nStartScreen=1\n"
        if a.ini:
            ini += "[UpdateProject]\n" + "".join("%s=%s\n" % tuple(kv.split("=", 1)) for kv in a.ini)
        z.writestr("runtime.ini", ini)
        for f in a.file:
            name, text = f.split("=", 1)
            z.writestr(name, text)
        for f in a.big:
            name, size = f.split("=", 1)
            z.writestr(name, bytes(int(size)))
        for name in a.evil:
            z.writestr(name, "escaped")
        for f in a.link:
            name, target = f.split("=", 1)
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
            z.writestr(info, target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
