#!/usr/bin/python3
"""Builds a signed firmware archive with Python's zipfile and hashlib and the
openssl CLI (Ed25519), independently of the panel's code.

  make_firmware_archive.py OUT --key PRIVATE.pem [--unsigned]
      [--alter NAME] (changed after signing) [--extra NAME] (added after signing)
"""
import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import zipfile

ENTRIES = {"firmware": b"inner firmware archive" * 100, "update.sh": b"#!/bin/sh\necho update\n",
           "version": b"hmi\0" + bytes(36)}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--key", required=True)
    p.add_argument("--unsigned", action="store_true")
    p.add_argument("--alter")
    p.add_argument("--extra")
    a = p.parse_args()
    manifest = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name)
                       for name, data in sorted(ENTRIES.items())).encode()
    with tempfile.TemporaryDirectory() as tmp:
        mpath = os.path.join(tmp, "manifest")
        spath = os.path.join(tmp, "signature")
        open(mpath, "wb").write(manifest)
        subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", a.key, "-rawin", "-in", mpath, "-out", spath],
                       check=True)
        signature = open(spath, "rb").read()
    with zipfile.ZipFile(a.out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in ENTRIES.items():
            z.writestr(name, data + (b"!" if name == a.alter else b""))
        if a.extra:
            z.writestr(a.extra, b"not signed")
        z.writestr("manifest", manifest)
        if not a.unsigned:
            z.writestr("signature", signature)
    return 0


if __name__ == "__main__":
    sys.exit(main())
