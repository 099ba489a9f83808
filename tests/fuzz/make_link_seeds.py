#!/usr/bin/env python3
"""Writes the seed inputs of the link_answer and g5m_brisk_answer fuzz
targets, and the modbus_answer seeds of the maker's own codes, from golden
answers of the maker's devices.

link_answer: byte 0 the device (0 G1M serial, 1 G5M serial, 2 CX405 TCP,
3 G3M link TCP, 4 Brisk), byte 1 the scenario of LinkAnswerCases.cpp, then
what the line delivers. g5m_brisk_answer: byte 0 even G5M, odd Brisk. The
list numbers of a run are not known ahead: the seeds carry list 1.
The files land in corpus/<target>/ beside this script as seed_*.
"""
import os
import struct


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return data + bytes([crc & 0xFF, crc >> 8])


def mbap(transaction, pdu):
    return struct.pack(">HHHB", transaction, 0, len(pdu) + 1, 1) + pdu


def write(target, name, data):
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed_" + name), "wb") as f:
        f.write(data)


def main():
    g1m = crc16(bytes.fromhex("01 60 0001 01 03 01 1234 5678 9abc"))
    write("link_answer", "g1m_list", bytes([0, 0]) + g1m + crc16(bytes.fromhex("01 61 0001 01 03 00 1234 5678 9abc")))
    write("link_answer", "g1m_exception", bytes([0, 0]) + crc16(bytes.fromhex("01 e0 02")) * 2)
    write("link_answer", "g1m_block", bytes([0, 2]) + crc16(bytes.fromhex("01 03 08 0001 0002 0003 0004")))
    write("link_answer", "g5m_list", bytes([1, 0]) + crc16(bytes.fromhex("01 60 0001 0008 0003 a5 1234 5678 9abc")))
    write("link_answer", "cx405_list", bytes([2, 0]) + mbap(0, bytes.fromhex("60 0001 0001 0003 01 1234 5678 9abc")))
    write("link_answer", "cx405_area36", bytes([2, 1]) + mbap(0, bytes.fromhex("21 02 a55a")))
    write("link_answer", "g3m_list", bytes([3, 0]) + mbap(0, bytes.fromhex("60 0001 0001 0003 01 0007 5678 1234")))
    brisk = bytes.fromhex("01 41") + struct.pack("<I", 3)
    for address, bits, data in ((4194384, 16, b"\x34\x12"), (524288, 1, b"\x01"), (5242880, 16, b"\x10\x00")):
        brisk += struct.pack("<II", address, bits) + data
    write("link_answer", "brisk_list", bytes([4, 0]) + crc16(brisk))
    header = lambda total, command, address, bits: struct.pack("<HBBHHB", total, 1, 3, 1, 0, command) \
        + struct.pack("<IB", 0x100, 0) + struct.pack("<II", address, bits)
    write("g5m_brisk_answer", "g5m_read", bytes([0, 0]) + header(30, 2, 4194464, 64) + bytes(range(8)))
    write("g5m_brisk_answer", "g5m_write", bytes([0, 2]) + header(9, 6, 0, 0)[:9])
    write("g5m_brisk_answer", "brisk_read", bytes([1, 0]) + crc16(bytes.fromhex("01 41") + struct.pack("<III", 1, 4194464, 64)
                                                                 + bytes(range(8))))
    write("g5m_brisk_answer", "brisk_write", bytes([1, 2]) + crc16(bytes.fromhex("01 42")))
    # modbus_answer rows 7 (Bx300 RTU), 8 (Bx300 TCP) and 9 (CX405 blocks).
    write("modbus_answer", "bx300_rtu_own_code", bytes([7, 0]) + crc16(bytes.fromhex("01 33 04 1234 5678")))
    write("modbus_answer", "bx300_tcp_own_code", bytes([8, 0]) + mbap(0, bytes.fromhex("33 04 1234 5678")))
    write("modbus_answer", "cx405_area36", bytes([9, 0]) + mbap(0, bytes.fromhex("21 02 a55a")))


if __name__ == "__main__":
    main()
