#!/usr/bin/env python3
"""Writes the Modbus TCP seed inputs of the modbus_answer fuzz target.

Input layout: byte 0 selects the checker (1 = Modbus TCP), byte 1 the
planned block (row of the scenario table in ModbusTcpAnswerCase.cpp), the
rest is what the socket delivers. The files land in corpus/modbus_answer/
beside this script.
"""
import os

UNIT = 0x11
TCP = 1


def mbap(tid, pdu, unit=UNIT, protocol=0, length=None):
    n = len(pdu) + 1 if length is None else length
    return bytes([tid >> 8, tid & 0xFF, protocol >> 8, protocol & 0xFF, n >> 8, n & 0xFF, unit]) + pdu


def read_answer(tid, function, data, **kw):
    return mbap(tid, bytes([function, len(data)]) + bytes(data), **kw)


def regs(n, seed=0x10):
    return bytes((seed + i) & 0xFF for i in range(2 * n))


# The device's first request carries transaction id 0; each accepted answer
# and each built request advance the counter.
SEEDS = {
    "s00_good": (0, read_answer(0, 3, regs(5))),
    "s00_exception2": (0, mbap(0, bytes([0x83, 2]))),
    "s00_other_transaction": (0, read_answer(1, 3, regs(5))),
    "s00_other_unit": (0, read_answer(0, 3, regs(5), unit=0x12)),
    "s00_length_beyond": (0, read_answer(0, 3, regs(5), length=200)),
    "s00_truncated": (0, read_answer(0, 3, regs(5))[:12]),
    "s00_count_beyond": (0, mbap(0, bytes([3, 0xF0]) + regs(5))),
    "s01_good": (1, read_answer(0, 3, regs(7))),
    "s01_short": (1, mbap(0, bytes([3, 4]) + regs(2))),
    "s02_good": (2, read_answer(0, 1, b"\xff\xff\xff") + read_answer(2, 1, b"\x01\x00")),
    "s03_on": (3, read_answer(0, 1, b"\x01")),
    "s04_good": (4, read_answer(0, 4, regs(3)) + read_answer(2, 4, regs(3)) + read_answer(4, 4, regs(2))),
    "s05_echo": (5, mbap(0, bytes([0x10, 0, 1, 0, 2]))),
    "s06_good": (6, read_answer(0, 3, regs(2)) + read_answer(2, 3, regs(2))),
    "s07_good": (7, read_answer(0, 3, regs(4))),
    "s08_read_then_echo": (8, read_answer(0, 3, b"\x00\x00") + mbap(1, bytes([0x10, 0, 7, 0, 1]))),
    "s09_echo": (9, mbap(0, bytes([0x0F, 0, 19, 0, 10]))),
    "s10_good": (10, read_answer(0, 3, b"hello world!"[:10])),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "modbus_answer")
    os.makedirs(folder, exist_ok=True)
    for name, (scenario, stream) in SEEDS.items():
        with open(os.path.join(folder, "tcp_" + name), "wb") as f:
            f.write(bytes([TCP, scenario]) + stream)


if __name__ == "__main__":
    main()
