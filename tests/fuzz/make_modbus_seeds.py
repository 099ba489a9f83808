#!/usr/bin/env python3
"""Writes the seed inputs of the modbus_answer fuzz target.

Input layout: byte 0 selects the checker (0 = Modbus RTU), byte 1 the
planned block (row of the scenario table in ModbusRtuAnswerCase.cpp), the
rest is what the serial line delivers. Run from anywhere; the files land in
corpus/modbus_answer/ beside this script as rtu_*. The found_* files there
are inputs the fuzzer kept for new coverage (minimised with -merge=1).
"""
import os

STATION = 0x11
RTU = 0


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frame(*parts, station=STATION, bad_crc=False):
    body = bytes([station]) + b"".join(bytes(p) if not isinstance(p, int) else bytes([p]) for p in parts)
    crc = crc16(body) ^ (1 if bad_crc else 0)
    return body + bytes([crc & 0xFF, crc >> 8])


def read_answer(function, data, **kw):
    return frame(function, len(data), bytes(data), **kw)


def exception(function, code, **kw):
    return frame(function | 0x80, code, **kw)


def regs(n, seed=0x10):
    return bytes((seed + i) & 0xFF for i in range(2 * n))


SEEDS = {
    # scenario 0: holding registers 0..4
    "s00_good": (0, read_answer(3, regs(5))),
    "s00_exception1": (0, exception(3, 1)),
    "s00_exception2": (0, exception(3, 2)),
    "s00_exception3": (0, exception(3, 3)),
    "s00_exception4": (0, exception(3, 4)),
    "s00_bad_crc": (0, read_answer(3, regs(5), bad_crc=True)),
    "s00_wrong_station": (0, read_answer(3, regs(5), station=0x12)),
    "s00_short": (0, read_answer(3, regs(5))[:7]),
    "s00_count_beyond_frame": (0, frame(3, 0xFF, regs(5))),
    "s00_count_short": (0, frame(3, 2, regs(5))),
    "s00_strays_then_good": (0, b"\x00\xff\x11\x11\x03" + read_answer(3, regs(5))),
    "s00_noise": (0, bytes([0x11, 0x03]) * 40),
    # scenario 1: byte-reversed registers 0..6
    "s01_good": (1, read_answer(3, regs(7))),
    "s01_exception2": (1, exception(3, 2)),
    "s01_count_beyond_frame": (1, frame(3, 0xF0, regs(7))),
    "s01_count_short": (1, frame(3, 4, regs(7))),
    # scenario 2: coils 0..15 and 16..31, two blocks
    "s02_good": (2, read_answer(1, b"\xe5\x00") + read_answer(1, b"\x10\x00")),
    "s02_second_exception": (2, read_answer(1, b"\xe5\x00") + exception(1, 2)),
    "s02_count_beyond_frame": (2, frame(1, 9, b"\xe5\x00")),
    # scenario 3: one coil at 21
    "s03_on": (3, read_answer(1, b"\x01")),
    "s03_off": (3, read_answer(1, b"\x00")),
    "s03_two_bytes": (3, read_answer(1, b"\x01\x01")),
    # scenario 4: input registers 10..17 in frames of 3, 3 and 2
    "s04_good": (4, read_answer(4, regs(3)) + read_answer(4, regs(3, 0x30)) + read_answer(4, regs(2, 0x50))),
    "s04_last_short": (4, read_answer(4, regs(3)) + read_answer(4, regs(3, 0x30)) + read_answer(4, regs(1))),
    "s04_middle_exception": (4, read_answer(4, regs(3)) + exception(4, 3)),
    # scenario 5: register write echo
    "s05_echo": (5, frame(0x10, b"\x00\x01\x00\x02")),
    "s05_wrong_echo": (5, frame(0x10, b"\x00\x01\x00\x03")),
    "s05_exception4": (5, exception(0x10, 4)),
    # scenario 6: discrete inputs 0..15
    "s06_good": (6, read_answer(2, b"\x5a\xa5")),
    "s06_exception1": (6, exception(2, 1)),
    # scenario 7: byte-reversed double across two frames
    "s07_good": (7, read_answer(3, b"\x12\x34\x56\x78") + read_answer(3, b"\x9a\xbc\xde\xf0")),
    "s07_second_exception": (7, read_answer(3, b"\x12\x34\x56\x78") + exception(3, 2)),
    # scenario 8: index-addressed registers 107..108
    "s08_good": (8, read_answer(3, regs(2))),
    # scenario 9: bit 3 of word 7, read then write back
    "s09_read_then_echo": (9, read_answer(3, b"\x00\x00") + frame(0x10, b"\x00\x07\x00\x01")),
    "s09_read_exception": (9, exception(3, 2)),
    # scenario 10: ten coils written
    "s10_echo": (10, frame(0x0F, b"\x00\x13\x00\x0a")),
    # scenario 11: one discrete input
    "s11_on": (11, read_answer(2, b"\x01")),
    # scenario 12: single register write
    "s12_echo": (12, frame(0x06, b"\x00\x05\x12\x34")),
    "s12_wrong_echo": (12, frame(0x06, b"\x00\x05\x12\x35")),
    # scenario 13: ten text bytes
    "s13_good": (13, read_answer(3, b"HELLO WRLD")),
    "empty": (0, b""),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "modbus_answer")
    os.makedirs(folder, exist_ok=True)
    for name, (scenario, line) in SEEDS.items():
        with open(os.path.join(folder, "rtu_" + name), "wb") as f:
            f.write(bytes([RTU, scenario]) + line)


if __name__ == "__main__":
    main()
