#!/usr/bin/env python3
"""Writes the metafile fixtures of the picture tests from the record layouts:
a 100 x 100 picture with a red rectangle from 25 to 75 on both axes, no
outline and nothing else drawn (transparent corners).

    make_metafiles.py OUTDIR     writes red.wmf, red.emf, truncated.wmf,
                                 truncated.emf, garbage.wmf and garbage.emf
"""
import os
import struct
import sys


def wmf_record(function, *words):
    return struct.pack('<IH', 3 + len(words), function) + struct.pack('<%dh' % len(words), *words)


def wmf():
    records = b''.join([
        wmf_record(0x020B, 0, 0),                          # SETWINDOWORG y, x
        wmf_record(0x020C, 100, 100),                      # SETWINDOWEXT height, width
        struct.pack('<IHHhhI', 8, 0x02FA, 5, 0, 0, 0),     # CREATEPENINDIRECT PS_NULL -> object 0
        wmf_record(0x012D, 0),                             # SELECTOBJECT 0
        struct.pack('<IHHIH', 7, 0x02FC, 0, 0x000000FF, 0),  # CREATEBRUSHINDIRECT solid red -> object 1
        wmf_record(0x012D, 1),                             # SELECTOBJECT 1
        wmf_record(0x041B, 75, 75, 25, 25),                # RECTANGLE bottom, right, top, left
        wmf_record(0x0000),                                # EOF
    ])
    size_words = (18 + len(records)) // 2
    header = struct.pack('<HHHIHIH', 1, 9, 0x0300, size_words, 2, 8, 0)
    placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 100, 100, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack('<H', placeable):
        checksum ^= word
    return placeable + struct.pack('<H', checksum) + header + records


def emf():
    body = b''.join([
        struct.pack('<IIIIBBBBI', 39, 24, 1, 0, 255, 0, 0, 0, 0),  # CREATEBRUSHINDIRECT red -> handle 1
        struct.pack('<III', 37, 12, 1),                            # SELECTOBJECT 1
        struct.pack('<III', 37, 12, 0x80000008),                   # SELECTOBJECT stock NULL_PEN
        struct.pack('<IIiiii', 43, 24, 25, 25, 75, 75),            # RECTANGLE
        struct.pack('<IIIII', 14, 20, 0, 16, 20),                  # EOF
    ])
    header_size = 108
    total = header_size + len(body)
    header = struct.pack('<II', 1, header_size)
    header += struct.pack('<iiii', 0, 0, 99, 99)                   # bounds (device units)
    header += struct.pack('<iiii', 0, 0, 3124, 3124)               # frame (0.01 mm at 1024 px / 320 mm)
    header += struct.pack('<IIIIHHIII', 0x464D4520, 0x00010000, total, 6, 2, 0, 0, 0, 0)
    header += struct.pack('<iiii', 1024, 768, 320, 240)            # device pixels, millimetres
    header += struct.pack('<III', 0, 0, 0)                         # pixel format, OpenGL
    header += struct.pack('<ii', 320000, 240000)                   # micrometres
    assert len(header) == header_size
    return header + body


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    os.makedirs(out, exist_ok=True)
    files = {
        'red.wmf': wmf(),
        'red.emf': emf(),
        'truncated.wmf': wmf()[:30],
        'truncated.emf': emf()[:60],
        'garbage.wmf': bytes(range(256)) * 4,
        'garbage.emf': b'\x01\x00\x00\x00' + bytes(range(200)),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
