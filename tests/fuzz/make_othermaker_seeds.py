#!/usr/bin/env python3
"""Writes the seed inputs of the koyo_answer and yaskawa_answer fuzz targets
and the LG XBC and SOHO ones of small_serial_answer: golden answers that the
doubles of tests/support/thirdparty give to the requests of the scenarios of
OtherMakerAnswerCases.cpp and OtherMakersAnswerCases.cpp.

koyo_answer: byte 0 the scenario, then the enquiry reply and the answers.
yaskawa_answer: byte 0 even MP23xx, odd MP3000; byte 1 the scenario.
small_serial_answer: byte 0 5 LG XBC, 6 SOHO; byte 1 the scenario.
The files land in corpus/<target>/ beside this script as seed_*.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'support'))

from thirdparty import koyo, lgxbc, soho, yaskawa  # noqa: E402


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'seed_' + name), 'wb') as f:
        f.write(data)


def koyo_block(body):
    return bytes([0x01]) + body + bytes([0x17, koyo.xor(body)])


def xbc_frame(text):
    return b'\x02' + text + b'%02X' % (sum(text) & 0xFF) + b'\x03'


def soho_request(double, plain):
    sum16 = soho.crc(plain)
    wire = b'\x10\x02' + soho.stuffed(plain) + bytes([0x10, 0x03, sum16 >> 8, sum16 & 0xFF])
    double.split(wire)
    return wire


def main():
    k = koyo.make('koyo', {})
    k.memory.put_words('V', 1000, [0x1234, 0x5678, 0x9ABC, 0xDEF0])
    reply = bytes([0x4B, 0x21, 0x06])
    write('koyo_answer', 'read', bytes([0]) + reply + k.answer(koyo_block(bytes.fromhex('40 01 03E8 04'))))
    write('koyo_answer', 'bits', bytes([1]) + reply + k.answer(koyo_block(bytes.fromhex('40 01 4181 02'))))
    write('koyo_answer', 'write', bytes([2]) + reply + k.answer(koyo_block(bytes.fromhex('46 01 1004 01 3412'))))
    write('koyo_answer', 'bit_of_word', bytes([3]) + reply + k.answer(koyo_block(bytes.fromhex('40 01 0320 01')))
          + k.answer(koyo_block(bytes.fromhex('46 01 0320 01 0800'))))
    write('koyo_answer', 'eot', bytes([0]) + reply + b'\x04' + reply + b'\x04')

    mp23 = yaskawa.make('mp23', {})
    mp23.memory.put_words('M', 100, list(range(1, 11)))
    head = bytes.fromhex('00 7F 00 1A 14 00 07 10 00 00 00 00 00 00 00 00 01 00 00 00 03 10') + (100).to_bytes(2, 'little') \
        + bytes(4) + (10).to_bytes(2, 'little')
    write('yaskawa_answer', 'mp23_read', bytes([0, 0]) + mp23.answer(head))
    whead = bytes.fromhex('00 7F 1E 00 15 00 07 10 00 00 00 00 00 00 00 00 01 00 00 00 03 10') \
        + (1000).to_bytes(2, 'little') + bytes(4) + (2).to_bytes(2, 'little') + bytes.fromhex('78563412')
    write('yaskawa_answer', 'mp23_write', bytes([0, 1]) + mp23.answer(whead))
    mp3 = yaskawa.make('mp3000', {})
    mp3.memory.put_words('M', 100, list(range(1, 11)))
    read = bytes([0x11, 0]) + bytes(4) + (26).to_bytes(2, 'little') + bytes(4) + (12).to_bytes(2, 'little') \
        + bytes([0x43, 0x49, 0x10, 0, ord('M'), 0]) + (100).to_bytes(4, 'little') + (10).to_bytes(2, 'little')
    write('yaskawa_answer', 'mp3000_read', bytes([1, 0]) + mp3.answer(read))
    wr = bytes([0x11, 0]) + bytes(4) + (30).to_bytes(2, 'little') + bytes(4) + (16).to_bytes(2, 'little') \
        + bytes([0x43, 0x4B, 0x10, 0, ord('M'), 0]) + (1000).to_bytes(4, 'little') + (2).to_bytes(2, 'little') \
        + bytes.fromhex('78563412')
    write('yaskawa_answer', 'mp3000_write', bytes([1, 1]) + mp3.answer(wr))
    mp3.faults['error'] = 1
    write('yaskawa_answer', 'mp3000_refused', bytes([1, 1]) + mp3.answer(wr))

    x = lgxbc.make('lgxbc', {})
    x.memory.put_words('a', 100, [0x1234, 0x5678])
    write('small_serial_answer', 'xbc_read', bytes([5, 0]) + x.answer(xbc_frame(b'raC8000004')))
    write('small_serial_answer', 'xbc_bits', bytes([5, 1]) + x.answer(xbc_frame(b'rl04000002')))
    write('small_serial_answer', 'xbc_bit_set', bytes([5, 2]) + x.answer(xbc_frame(b'oi1400000800')))
    write('small_serial_answer', 'xbc_nak', bytes([5, 0]) + b'\x15r00\x03')
    s = soho.make('soho', {})
    s.memory.put_words('1', 0x1010, [0x1234, 0x1056])
    req = soho_request(s, bytes.fromhex('80 24 02 31 1010 1011'))
    write('small_serial_answer', 'soho_read', bytes([6, 0]) + s.answer(req))
    req = soho_request(s, bytes.fromhex('40 24 01 31 0005 1234'))
    write('small_serial_answer', 'soho_write', bytes([6, 2]) + s.answer(req))


if __name__ == '__main__':
    main()
