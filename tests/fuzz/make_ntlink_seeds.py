#!/usr/bin/env python3
"""Writes the seed inputs of the ntlink_answer fuzz target from the golden
answers of the NT Link device and the master's side of the line probe.

Byte 0 the part: 0 the device (byte 1 the planned block of
NtlinkAnswerCases.cpp, then what the line delivers), 1 the probe (byte 1 the
request, byte 2 the unit, then the line's bytes: a poll code, the answer).
The files land in corpus/ntlink_answer/ beside this script as seed_*.
"""
import os


def nt(code, data=b""):
    body = bytes([code]) + (len(data) + 2).to_bytes(2, "big") + data
    return body + (sum(body) & 0xFFFF).to_bytes(2, "big")


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed_" + name), "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "corpus", "ntlink_answer")
    write(folder, "read_words", bytes([0, 0]) + nt(0x43, bytes.fromhex("123456789abc")))
    write(folder, "write", bytes([0, 1]) + nt(0x45))
    write(folder, "write_refused", bytes([0, 1]) + nt(0xC7) + nt(0xC7))
    write(folder, "bit", bytes([0, 2]) + nt(0x44))
    write(folder, "list", bytes([0, 3]) + nt(0x40) + nt(0x41, bytes.fromhex("00080001fffe")))
    write(folder, "full_frame", bytes([0, 4]) + nt(0x43, bytes(250)))
    write(folder, "probe_read", bytes([1, 0, 2]) + bytes([0xD2]) + nt(0x43, bytes.fromhex("123456789abc")))
    write(folder, "probe_list", bytes([1, 1, 9]) + bytes([0xFA]) + nt(0x41, bytes.fromhex("00010002")))
    write(folder, "probe_refused", bytes([1, 2, 2]) + bytes([0xD2, 0xC7]) + bytes(4))
    write(folder, "probe_stray", bytes([1, 0, 2]) + nt(0x43, bytes([0xD2, 0])) + bytes([0xD2])
          + nt(0x43, bytes(6)))
    write(folder, "probe_next_code", bytes([1, 3, 2]) + bytes([0xD2, 0xD4]))


if __name__ == "__main__":
    main()
