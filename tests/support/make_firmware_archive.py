#!/usr/bin/python3
"""Builds a signed firmware archive with Python's zipfile, zlib, struct and
hashlib and the openssl CLI (Ed25519), independently of the panel's code.

  make_firmware_archive.py OUT --key PRIVATE.pem [--unsigned]
      [--alter NAME] (changed after signing) [--extra NAME] (added after signing)
      [--version 1.4.0.80 [--device-type 2]] (a whole firmware: version record,
      inner archive "firmware" with update.sh) [--no-script]
      [--inner NAME=TEXT]... [--big NAME=BYTES]... [--logo NAME=WxH]... [--project FILE]
"""
import argparse
import hashlib
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_project_archive import record  # noqa: E402

ENTRIES = {"firmware": b"inner firmware archive" * 100, "update.sh": b"#!/bin/sh\necho update\n",
           "version": b"hmi\0" + bytes(36)}


def png(width, height):
    """A red RGB picture, made with zlib and struct."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def whole_firmware(a):
    inner = io.BytesIO()
    with zipfile.ZipFile(inner, "w", zipfile.ZIP_DEFLATED) as z:
        if not a.no_script:
            z.writestr("update.sh", "#!/bin/sh\necho update \"$@\"\n")
        for item in a.inner:
            name, text = item.split("=", 1)
            z.writestr(name, text)
        for item in a.big:
            name, size = item.split("=", 1)
            z.writestr(name, bytes(int(size)))
        for item in a.logo:
            name, size = item.split("=", 1)
            w, h = (int(x) for x in size.split("x"))
            z.writestr(name, png(w, h))
    firmware = inner.getvalue()
    entries = {"firmware": firmware,
               "version": record(40, 2, a.version, a.device_type, zlib.crc32(firmware) & 0xFFFFFFFF)}
    if a.project:
        entries["project"] = open(a.project, "rb").read()
    return entries


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--key", required=True)
    p.add_argument("--unsigned", action="store_true")
    p.add_argument("--alter")
    p.add_argument("--extra")
    p.add_argument("--version")
    p.add_argument("--device-type", type=int, default=2)
    p.add_argument("--no-script", action="store_true")
    p.add_argument("--inner", action="append", default=[])
    p.add_argument("--logo", action="append", default=[])
    p.add_argument("--big", action="append", default=[])
    p.add_argument("--project")
    a = p.parse_args()
    entries = whole_firmware(a) if a.version else ENTRIES
    manifest = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name)
                       for name, data in sorted(entries.items())).encode()
    with tempfile.TemporaryDirectory() as tmp:
        mpath = os.path.join(tmp, "manifest")
        spath = os.path.join(tmp, "signature")
        open(mpath, "wb").write(manifest)
        subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", a.key, "-rawin", "-in", mpath, "-out", spath],
                       check=True)
        signature = open(spath, "rb").read()
    with zipfile.ZipFile(a.out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries.items():
            z.writestr(name, data + (b"!" if name == a.alter else b""))
        if a.extra:
            z.writestr(a.extra, b"not signed")
        z.writestr("manifest", manifest)
        if not a.unsigned:
            z.writestr("signature", signature)
    return 0


if __name__ == "__main__":
    sys.exit(main())
