#!/usr/bin/env python3
"""Writes the seed inputs of the monitor_answer and mc_answer fuzz targets
from the golden answers of the Mitsubishi and G-series drivers.

monitor_answer: byte 0 the device (0 G1M, 1 G2M, 2 G3M, 3 FX1N, 4 FX2N,
5 FX3U, 6 FX5U), byte 1 the planned block (MitsubishiAnswerCases.cpp), then
what the serial line delivers. mc_answer: byte 0 the case (0-5 the codec:
1E, 3E, 4E, each ASCII then binary; 6 MELSEC binary, 7 MELSEC ASCII, 8 FX5U
ASCII, 9 FX5U binary); for the codec the answer, for a device byte 1 the
planned block and then what the link delivers. The files land in
corpus/<target>/ beside this script as seed_*.
"""
import os

STX, ETX, ACK, NAK = b"\x02", b"\x03", b"\x06", b"\x15"


def sum_text(data):
    return b"%02X" % (sum(data) & 0xFF)


def framed(text):
    return STX + text + ETX + sum_text(text + ETX)


def fx5u(data, station=b"00"):
    text = b"F9" + station + b"00FF00" + data + ETX
    return STX + text + sum_text(text)


def binary3e(data, end=0):
    body = end.to_bytes(2, "little") + data
    return b"\xD0\x00\x00\xFF\xFF\x03\x00" + len(body).to_bytes(2, "little") + body


def ascii3e(data, end=b"0000"):
    return b"D00000FF03FF00" + b"%04X" % (len(data) + 4) + end + data


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed_" + name), "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    monitor = os.path.join(here, "corpus", "monitor_answer")
    for device in range(6):
        write(monitor, "%d_words" % device, bytes([device, 0]) + framed(b"341278569ABC"))
        write(monitor, "%d_bits" % device, bytes([device, 1]) + framed(b"01020304"))
        write(monitor, "%d_write" % device, bytes([device, 2]) + ACK)
        write(monitor, "%d_bit_writes" % device, bytes([device, 3]) + ACK * 3)
        write(monitor, "%d_dword" % device, bytes([device, 4]) + framed(b"78563412"))
        write(monitor, "%d_nak" % device, bytes([device, 0]) + NAK)
        write(monitor, "%d_merge" % device, bytes([device, 5]) + framed(b"0000") + ACK)
        write(monitor, "%d_two_frames" % device, bytes([device, 6]) + framed(b"00" * 254) + framed(b"11" * 146))
    write(monitor, "6_words", bytes([6, 0]) + fx5u(b"000100020003"))
    write(monitor, "6_write", bytes([6, 2]) + ACK + b"F90000FF00")
    write(monitor, "6_bit_writes", bytes([6, 3]) + (ACK + b"F90000FF00") * 3)
    write(monitor, "6_dword", bytes([6, 4]) + fx5u(b"12345678"))
    write(monitor, "6_nak", bytes([6, 0]) + NAK + b"F90000FF007140")

    mc = os.path.join(here, "corpus", "mc_answer")
    write(mc, "1e_ascii", bytes([0]) + b"81001234")
    write(mc, "1e_binary", bytes([1]) + b"\x81\x00\x34\x12")
    write(mc, "3e_ascii", bytes([2]) + ascii3e(b"12345678"))
    write(mc, "3e_ascii_end", bytes([2]) + b"D00000FF03FF000016C05100FF03FF0004010000")
    write(mc, "3e_binary", bytes([3]) + binary3e(b"\x34\x12\x78\x56"))
    write(mc, "3e_binary_end", bytes([3]) + binary3e(b"\x00\xFF\xFF\x03\x00\x01\x04\x00\x00", 0xC051))
    write(mc, "4e_ascii", bytes([4]) + b"D40012340000" + b"00FF03FF000008" + b"0000AABB")
    write(mc, "4e_binary", bytes([5]) + b"\xD4\x00\x34\x12\x00\x00\x00\xFF\xFF\x03\x00\x04\x00\x00\x00\xAA\xBB")
    words = bytes(range(20))
    write(mc, "melsec_binary_words", bytes([6, 0]) + binary3e(words))
    write(mc, "melsec_binary_bits", bytes([6, 1]) + binary3e(b"\x01\x02\x03\x04"))
    write(mc, "melsec_binary_write", bytes([6, 3]) + binary3e(b""))
    write(mc, "melsec_ascii_words", bytes([7, 0]) + ascii3e(b"0001" * 10))
    write(mc, "melsec_ascii_end", bytes([7, 0]) + b"D00000FF03FF000016C05100FF03FF0004010000")
    write(mc, "fx5u_ascii_words", bytes([8, 2]) + ascii3e(b""))
    write(mc, "fx5u_ascii_bits", bytes([8, 1]) + ascii3e(b"00010002"))
    write(mc, "fx5u_ascii_dword", bytes([8, 4]) + ascii3e(b"12345678"))
    write(mc, "fx5u_ascii_c05f", bytes([8, 0]) + ascii3e(b"", b"C05F"))
    write(mc, "fx5u_binary_bits", bytes([9, 1]) + binary3e(b"\x10\x01" * 8))
    write(mc, "fx5u_binary_dword", bytes([9, 4]) + binary3e(b"\x78\x56\x34\x12"))
    write(mc, "fx5u_binary_merge", bytes([9, 5]) + binary3e(b"\x00\x00") + binary3e(b""))


if __name__ == "__main__":
    main()
