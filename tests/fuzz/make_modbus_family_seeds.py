#!/usr/bin/env python3
"""Writes the Modbus ASCII, Delta DVP, JW984 and LE/LM seed inputs of the
modbus_answer fuzz target.

Input layout: byte 0 selects the checker (2 = Modbus ASCII, 3 = Delta DVP RTU,
4 = Delta DVP ASCII, 5 = JW984, 6 = LE/LM), byte 1 the planned block (row of
the checker's scenario table in ModbusFamilyAnswerCases.cpp), the rest is what
the serial line delivers. The files land in corpus/modbus_answer/ beside this
script.
"""
import os

STATION = 0x11
ASCII, DVP_RTU, DVP_ASCII, JW984, LE_LM = 2, 3, 4, 5, 6


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def body(*parts, station=STATION):
    return bytes([station]) + b"".join(bytes([p]) if isinstance(p, int) else bytes(p) for p in parts)


def rtu(*parts, station=STATION, bad_crc=False):
    b = body(*parts, station=station)
    crc = crc16(b) ^ (1 if bad_crc else 0)
    return b + bytes([crc & 0xFF, crc >> 8])


def lrc(b):
    return (-sum(b)) & 0xFF


def text(*parts, station=STATION, bad_lrc=False):
    b = body(*parts, station=station)
    check = lrc(b) ^ (1 if bad_lrc else 0)
    return b":" + (b + bytes([check])).hex().upper().encode() + b"\r\n"


def regs(n, seed=0x10):
    return bytes((seed + i) & 0xFF for i in range(2 * n))


def counters(n, seed=0x01):
    return bytes((seed + i) & 0xFF for i in range(4 * n))


GOOD_ASCII = text(3, 10, regs(5))

SEEDS = {
    # Modbus ASCII
    "asc_s00_good": (ASCII, 0, GOOD_ASCII),
    "asc_s00_exception2": (ASCII, 0, text(0x83, 2)),
    "asc_s00_bad_lrc": (ASCII, 0, text(3, 10, regs(5), bad_lrc=True)),
    "asc_s00_wrong_station": (ASCII, 0, text(3, 10, regs(5), station=0x12)),
    "asc_s00_non_hex": (ASCII, 0, GOOD_ASCII[:9] + b"G" + GOOD_ASCII[10:]),
    "asc_s00_odd_length": (ASCII, 0, GOOD_ASCII[:8] + GOOD_ASCII[9:]),
    "asc_s00_short": (ASCII, 0, b":1103\r\n"),
    "asc_s00_no_crlf": (ASCII, 0, GOOD_ASCII[:-2] + b"00"),
    "asc_s00_noise_then_good": (ASCII, 0, b"\x00::1\r" + GOOD_ASCII),
    "asc_s01_good": (ASCII, 1, text(3, 14, regs(7))),
    "asc_s01_exception2": (ASCII, 1, text(0x83, 2)),
    "asc_s01_count_short": (ASCII, 1, text(3, 4, regs(7))),
    "asc_s02_good": (ASCII, 2, text(1, 2, b"\xe5\x00") + text(1, 2, b"\x10\x00")),
    "asc_s03_on": (ASCII, 3, text(1, 1, b"\x01")),
    "asc_s04_good": (ASCII, 4, text(4, 6, regs(3)) + text(4, 6, regs(3, 0x30)) + text(4, 4, regs(2, 0x50))),
    "asc_s05_echo": (ASCII, 5, text(0x10, b"\x00\x01\x00\x02")),
    "asc_s06_read_then_echo": (ASCII, 6, text(3, 2, b"\x00\x00") + text(0x10, b"\x00\x07\x00\x01")),
    # Delta DVP counters and areas over RTU
    "dvp_s00_good": (DVP_RTU, 0, rtu(3, 12, counters(3))),
    "dvp_s00_exception2": (DVP_RTU, 0, rtu(0x83, 2)),
    "dvp_s00_2c_bytes": (DVP_RTU, 0, rtu(3, 6, regs(3))),
    "dvp_s00_count_says_2c": (DVP_RTU, 0, rtu(3, 6, counters(3))),
    "dvp_s01_echo": (DVP_RTU, 1, rtu(0x10, b"\x0e\xc9\x00\x01")),
    "dvp_s01_exception3": (DVP_RTU, 1, rtu(0x90, 3)),
    "dvp_s02_good": (DVP_RTU, 2, rtu(3, 6, regs(3))),
    "dvp_s03_good": (DVP_RTU, 3, rtu(2, 2, b"\xa5\x5a")),
    "dvp_s04_good": (DVP_RTU, 4, rtu(3, 8, counters(2)) + rtu(3, 4, counters(1, 0x40))),
    # Delta DVP counters and areas over ASCII
    "dvpa_s00_good": (DVP_ASCII, 0, text(3, 4, counters(1)) + text(3, 4, counters(1, 0x20)) + text(3, 4, counters(1, 0x40))),
    "dvpa_s00_exception2": (DVP_ASCII, 0, text(0x83, 2)),
    "dvpa_s00_2c_bytes": (DVP_ASCII, 0, text(3, 2, regs(1))),
    "dvpa_s00_bad_lrc": (DVP_ASCII, 0, text(3, 4, counters(1), bad_lrc=True)),
    "dvpa_s01_echo": (DVP_ASCII, 1, text(0x10, b"\x0e\xc9\x00\x01")),
    "dvpa_s02_good": (DVP_ASCII, 2, text(3, 6, regs(3))),
    "dvpa_s04_good": (DVP_ASCII, 4, text(3, 8, counters(2)) + text(3, 4, counters(1, 0x40))),
    # JW984
    "jw_s00_on": (JW984, 0, rtu(1, 1, b"\x01")),
    "jw_s00_exception2": (JW984, 0, rtu(0x81, 2)),
    "jw_s00_bad_crc": (JW984, 0, rtu(1, 1, b"\x01", bad_crc=True)),
    "jw_s01_good": (JW984, 1, rtu(3, 6, regs(3))),
    "jw_s01_count_short": (JW984, 1, rtu(3, 2, regs(3))),
    "jw_s01_trailing": (JW984, 1, rtu(3, 6, regs(3)) + b"\xff\xff\x11"),
    "jw_s01_wrong_station": (JW984, 1, rtu(3, 6, regs(3), station=0x12)),
    "jw_s02_good": (JW984, 2, rtu(4, 6, regs(3))),
    "jw_s03_echo": (JW984, 3, rtu(6, b"\x00\x07\x12\x34")),
    "jw_s04_on": (JW984, 4, rtu(2, 1, b"\x01")),
    # LE/LM
    "lelm_s00_good": (LE_LM, 0, rtu(3, 4, b"\xaa\xbb\xcc\xdd")),
    "lelm_s00_exception2": (LE_LM, 0, rtu(0x83, 2)),
    "lelm_s00_count_short": (LE_LM, 0, rtu(3, 2, b"\xaa\xbb\xcc\xdd")),
    "lelm_s01_good": (LE_LM, 1, rtu(1, 1, b"\x08")),
    "lelm_s02_good": (LE_LM, 2, rtu(1, 3, b"\x5a\xa5\x01")),
    "lelm_s03_read_then_echo": (LE_LM, 3, rtu(1, 1, b"\x81") + rtu(5, b"\x0b\xde\xff\x00")),
    "lelm_s04_echo": (LE_LM, 4, rtu(6, b"\x00\x04\x12\x34")),
    "lelm_s05_good": (LE_LM, 5, rtu(4, 6, regs(3)) + rtu(4, 6, regs(3, 0x30)) + rtu(4, 2, regs(1, 0x50))),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "modbus_answer")
    os.makedirs(folder, exist_ok=True)
    for name, (checker, scenario, line) in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes([checker, scenario]) + line)


if __name__ == "__main__":
    main()
