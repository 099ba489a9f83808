#!/usr/bin/env python3
"""Writes a program file of the older controller series as the programming
tool does (little-endian length words, big-endian configuration values):

  make_plc_program.py OUT [--digit D] [--model M] [--end12] [--scramble]
                      [--sizevalue N] [--r1 N] [--format 1.0|2.1]
                      [--text T] [--break SECTION] [--total-off N] [--no-tool]
                      [--every-table] [--program-size N] [--full-areas]
                      [--upload-password P]

--end12 ends the file after section 12; --break makes the length word of
SECTION point past the end of the file; --total-off shifts the recorded
chain length; --scramble stores it scrambled with the panel's own key; --every-table gives
every element-table list an entry (a file a controller takes whole);
--program-size gives the user program N bytes of a pattern; --full-areas fills
the three element-data areas to their ends; --upload-password sets section 3
("pass"; "" leaves it empty).
"""
import argparse
import struct

KEY = b'PanelLadder'


def counted(text):
    raw = text.encode('latin-1')
    return bytes([len(raw)]) + raw


def config(args):
    body = b'Ladrimax'.ljust(20, b'\0') + args.format.encode().ljust(5, b'\0') + bytes(100)
    if float(args.format) * 10 > 20:
        body += struct.pack('>I', 7) + counted(args.text)
    body += struct.pack('>H', 1) + bytes(80)
    ranges = [1, args.r1, 1023, 500, 999, 100, 199, 220, 255, 200, 511]
    body += struct.pack('>HHH', args.sizevalue, 0, 0) + struct.pack('>11H', *ranges)
    body += struct.pack('>HH', 0, 0x1234) + bytes(40)
    return b'\0\0' + body


def variants(entries):
    out = struct.pack('<H', len(entries))
    for data in entries:
        out += bytes(12) + struct.pack('<I', len(data)) + data
    return out


def element_data(full):
    """Section 5: the 68-byte header of u32 flags and indexes, the areas."""
    if not full:
        return bytes(68) + bytes(range(32))
    header = [1, 1, 1, 0, 1000, 0, 7512, 0, 0, 0, 7680, 0, 0, 0, 0, 0, 7680]
    body = bytes((i * 11 + 1) & 0xFF for i in range(24772 + 7680 - 68))
    return struct.pack('<17I', *header) + body


def main():
    p = argparse.ArgumentParser()
    p.add_argument('out')
    p.add_argument('--digit', default='1')
    p.add_argument('--model', default='G3M')
    p.add_argument('--end12', action='store_true')
    p.add_argument('--scramble', action='store_true')
    p.add_argument('--sizevalue', type=int, default=16000)
    p.add_argument('--r1', type=int, default=500)
    p.add_argument('--format', default='1.0')
    p.add_argument('--text', default='')
    p.add_argument('--break', dest='broken', type=int, default=0)
    p.add_argument('--total-off', type=int, default=0)
    p.add_argument('--no-tool', action='store_true')
    p.add_argument('--every-table', action='store_true')
    p.add_argument('--program-size', type=int, default=0)
    p.add_argument('--full-areas', action='store_true')
    p.add_argument('--upload-password', default='pass')
    args = p.parse_args()

    program = b'\x11\x22\x33' * 10
    if args.program_size:
        program = bytes((i * 7 + 3) & 0xFF for i in range(args.program_size))
    sections = [
        bytes(10) + struct.pack('<I', len(program)) + program,  # 1 user program
        config(args),                                            # 2
        args.upload_password.encode('latin-1'),                  # 3 upload password
        b'',                                                     # 4
        element_data(args.full_areas),                           # 5 element data
        struct.pack('<H', 1) + bytes(6),                         # 6 device presets
        struct.pack('<I', 2),                                    # 7 module information
        b'',                                                     # 8
        b'',                                                     # 9
        variants([b'first', b'second!']),                        # 10
        variants([b'A']),                                        # 11
        variants([b'c'] if args.every_table else []),            # 12
    ]
    if not args.end12:
        more = [b'e'] if args.every_table else []
        sections += [variants([b'six']), variants(more), variants(more), b'x']
    chain = b''
    for number, data in enumerate(sections, 1):
        length = len(data)
        if number == args.broken:
            length = 1 << 20
        chain += struct.pack('<I', length) + data
    tool = (b'Ladrimax ' + args.digit.encode() + b'.0') if not args.no_tool else b'Othertool 1.0'
    header = tool.ljust(12, b'\0')[:12] + args.model.encode().ljust(12, b'\0')
    trailer = b'' if args.end12 else struct.pack('<I', 8) + bytes(4)
    total = 4 + len(chain) + args.total_off
    data = bytearray(header + struct.pack('<I', total) + chain + trailer)
    if args.scramble:
        for i in range(len(data)):
            b = (data[i] + KEY[(i + 1) % len(KEY)]) & 0xFF
            if i % 2 == 0:
                b ^= i & 0xFF
            data[i] = b
    with open(args.out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
