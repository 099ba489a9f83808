#!/usr/bin/env python3
"""Seeds of the EtherNet/IP fuzz targets, written from the protocol's wire forms.

    make_eip_seeds.py

Writes tests/fuzz/corpus/eip_encapsulation (a target's byte stream to our scanner's
session: RegisterSession, the Forward Open's reply, the replies to the harness's request
group with its fragments and to its object request, then damaged copies; each seed starts
with the byte that chooses the piece size) and corpus/cip_reply (a kind byte, a type byte
and a count byte, then a reply or body).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SESSION = 0x00001234
TO_ID = 0x10000011   # the harness's connection, instance 1, first attempt
OT_ID = 0x20000001


def frame(command, data, context=0, status=0, session=SESSION):
    return struct.pack('<HHII8sI', command, len(data), session, status, struct.pack('<Q', context), 0) + data


def rr_reply(cip, context):
    items = struct.pack('<IHH', 0, 0, 2) + struct.pack('<HH', 0, 0) + struct.pack('<HH', 0xB2, len(cip)) + cip
    return frame(0x6F, items, context)


def unit_reply(cip, seq):
    items = struct.pack('<IHH', 0, 0, 2) + struct.pack('<HHI', 0xA1, 4, TO_ID)
    items += struct.pack('<HHH', 0xB1, len(cip) + 2, seq) + cip
    return frame(0x70, items)


def reply(service, status=0, data=b'', ext=()):
    return bytes([service | 0x80, 0, status, len(ext)]) + b''.join(struct.pack('<H', e) for e in ext) + data


def multiple(replies):
    body = struct.pack('<H', len(replies))
    pos = 2 + 2 * len(replies)
    for r in replies:
        body += struct.pack('<H', pos)
        pos += len(r)
    return reply(0x0A, 0, body + b''.join(replies))


def stream(open_refusal=False):
    out = frame(0x65, struct.pack('<HH', 1, 0), context=1)
    forward_open = struct.pack('<IIHHIIIBB', OT_ID, TO_ID, 0x0101, 0x0030, 0xC0A8015A, 500000, 500000, 0, 0)
    if open_refusal:
        fail = struct.pack('<HHIBB', 0x0101, 0x0030, 0xC0A8015A, 0, 0)
        out += rr_reply(reply(0x5B, 0x01, fail, ext=(0x0109, 504)), 2)
        out += rr_reply(reply(0x5B, 0, forward_open), 3)
    else:
        out += rr_reply(reply(0x5B, 0, forward_open), 2)
    group = multiple([reply(0x4C, 0, struct.pack('<H', 0xC4) + struct.pack('<i', 1234)),
                      reply(0x4C, 0, struct.pack('<HH', 0xD0, 6) + b'Pump 2'),
                      reply(0x4D)])
    out += unit_reply(group, 1)
    big = bytes(range(256)) * 16
    out += unit_reply(reply(0x52, 0x06, struct.pack('<H', 0xC4) + big[:1984]), 2)
    out += unit_reply(reply(0x52, 0x06, struct.pack('<H', 0xC4) + big[1984:3968]), 3)
    out += unit_reply(reply(0x52, 0, struct.pack('<H', 0xC4) + big[3968:4000]), 4)
    monitor = struct.pack('<QHH', 7, 0, 1) + struct.pack('<QIIII', 0x10000, 0xC4, 4, 0, 0)
    out += unit_reply(reply(0x56, 0, monitor), 5)
    return out


def write(folder, name, data):
    path = os.path.join(HERE, 'corpus', folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), 'wb') as f:
        f.write(data)


def main():
    whole = stream()
    write('eip_encapsulation', 'whole_in_one', bytes([60]) + whole)
    write('eip_encapsulation', 'whole_bytewise', bytes([0]) + whole)
    write('eip_encapsulation', 'whole_in_sevens', bytes([6]) + whole)
    write('eip_encapsulation', 'size_refused_then_open', bytes([13]) + stream(open_refusal=True))
    write('eip_encapsulation', 'cut_short', bytes([17]) + whole[:len(whole) * 2 // 3])
    broken = bytearray(whole)
    broken[2:4] = struct.pack('<H', 0xFFF0)   # a header's length far past the bytes
    write('eip_encapsulation', 'length_past_end', bytes([9]) + bytes(broken))
    late = frame(0x65, struct.pack('<HH', 1, 0), context=1)
    late += rr_reply(reply(0x5B, 0, struct.pack('<IIHHIIIBB', OT_ID, TO_ID, 1, 0x30, 1, 1, 1, 0, 0)), 2)
    late += unit_reply(multiple([reply(0x4C)]), 9)   # a sequence no one waits for
    write('eip_encapsulation', 'stale_sequence', bytes([5]) + late)

    def cip(kind, type_index, count, body):
        return bytes([kind, type_index, count]) + body
    write('cip_reply', 'multiple', cip(0, 0, 0, multiple([reply(0x4C, 0, struct.pack('<Hi', 0xC4, 5)), reply(0x4D)])))
    write('cip_reply', 'multiple_bad_offsets', cip(0, 0, 0, reply(0x0A, 0, struct.pack('<HHH', 2, 0xFFF0, 4))))
    write('cip_reply', 'forward_open', cip(1, 0, 0, struct.pack('<IIHHIIIBB', 1, 2, 3, 4, 5, 6, 7, 1, 0) + b'\0\0'))
    write('cip_reply', 'read_dint', cip(2, 3, 0, struct.pack('<i', 77)))
    write('cip_reply', 'read_string', cip(2, 7, 0, struct.pack('<H', 6) + '温度'.encode()))
    write('cip_reply', 'read_string_short', cip(2, 7, 0, struct.pack('<H', 5) + b'Pump'))
    write('cip_reply', 'monitor', cip(3, 3, 1, struct.pack('<QHH', 7, 0, 2) + struct.pack('<QIIII', 1, 2, 3, 4, 5) * 2))
    write('cip_reply', 'memory_read', cip(4, 3, 0, struct.pack('<HHHH', 2, 2, 1, 4) + b'\1\0' + struct.pack('<i', 42)))
    write('cip_reply', 'memory_read_oversized', cip(4, 3, 0, struct.pack('<HHH', 1, 1, 300) + b'x' * 300))
    write('cip_reply', 'tag_list_string', cip(5, 0, 0, reply(0x4C, 0, struct.pack('<HH', 0xD0, 3) + b'abc')))


if __name__ == '__main__':
    main()
