#!/usr/bin/env python3
"""Writes the seed inputs of the fins_answer and hostlink_answer fuzz targets
from the golden answers of the Omron drivers.

fins_answer: byte 0 the device (0 serial, 1 TCP, 2 UDP), byte 1 the planned
block (OmronAnswerCases.cpp), then what the link delivers (TCP: the node
handshake answer first). hostlink_answer: byte 0 the planned block, then what
the serial line delivers. The files land in corpus/<target>/ beside this
script as seed_*.
"""
import os


def fcs(text):
    x = 0
    for c in text:
        x ^= c
    return text + b"%02X*\r" % x


def serial(command, end=b"0000", data=b"", unit=b"01"):
    return fcs(b"@" + unit + b"FA00" + b"C0000200000000000000" + command + end + data)


def fins(command, end=b"\x00\x00", data=b"", sid=0):
    return bytes([0xC0, 0, 2, 0, 0, 0, 0, 1, 0, sid]) + command + end + data


def tcp(body, command=2):
    return b"FINS" + (len(body) + 8).to_bytes(4, "big") + command.to_bytes(4, "big") + bytes(4) + body


NODE = tcp(bytes([0, 0, 0, 0x22, 0, 0, 0, 1]), 1)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed_" + name), "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "corpus", "fins_answer")
    write(folder, "serial_words", bytes([0, 0]) + serial(b"0101", data=b"12345678"))
    write(folder, "serial_flags", bytes([0, 1]) + serial(b"0101", data=b"01" * 16))
    write(folder, "serial_write", bytes([0, 2]) + serial(b"0102"))
    write(folder, "serial_bit", bytes([0, 3]) + serial(b"0102"))
    write(folder, "serial_multi", bytes([0, 4]) + serial(b"0104", data=b"820008B05678B01234B2BEEF"))
    write(folder, "serial_end_code", bytes([0, 0]) + serial(b"0101", end=b"1103"))
    write(folder, "serial_two_frames", bytes([0, 5]) + serial(b"0101", data=b"0000" * 496)
          + serial(b"0101", data=b"1111" * 104))
    for sid, block, data in ((0, 0, b"\x12\x34\x56\x78"), (0, 1, b"\x01" * 16), (0, 2, b"")):
        command = b"\x01\x02" if block == 2 else b"\x01\x01"
        write(folder, "tcp_%d" % block, bytes([1, block]) + NODE + tcp(fins(command, data=data, sid=sid)))
        write(folder, "udp_%d" % block, bytes([2, block]) + fins(command, data=data))
    write(folder, "tcp_end_code", bytes([1, 0]) + NODE + tcp(fins(b"\x01\x01", end=b"\x11\x03")))
    write(folder, "udp_two_frames", bytes([2, 5]) + fins(b"\x01\x01", data=bytes(992))
          + fins(b"\x01\x01", data=bytes(208)))

    folder = os.path.join(here, "corpus", "hostlink_answer")
    write(folder, "words", bytes([0]) + fcs(b"@01RD00" + b"BEEF" * 10))
    write(folder, "write", bytes([1]) + fcs(b"@01WH00"))
    write(folder, "refusal", bytes([0]) + fcs(b"@01RD15"))
    write(folder, "two_frames", bytes([2]) + fcs(b"@01RD00" + b"0001" * 255) + fcs(b"@01RD00" + b"0002" * 45))


if __name__ == "__main__":
    main()
