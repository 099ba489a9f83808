#!/usr/bin/env python3
"""Writes the seed inputs of the exchange_frames fuzz target.

    make_exchange_frame_seeds.py

Each seed is byte 0 = length n of the controllers' answer stream, n bytes of
that stream, then records of flag byte (1 heartbeat check, 2 close), length
byte and frame, as ExchangeFrameCases.h describes. The seeds land in
corpus/exchange_frames/ beside this script.
"""
import os
import struct

TCP_INTRO = bytes([1, 10, 0, 0, 5]) + struct.pack(">H", 502) + bytes([4, 0xFF, 0xFF, 0xFF])
RTU_INTRO = bytes([2, 2, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF])
OTHER_INTRO = bytes([1, 10, 0, 0, 6]) + struct.pack(">H", 502) + bytes([4, 0xFF, 0xFF, 0xFF])
UNKNOWN_KIND = bytes([3, 10, 0, 0, 5, 1, 0xF6, 4, 0xFF, 0xFF, 0xFF])

# Modbus TCP: read 2 holding registers from 0, answered with 9 bytes... of a
# 13-byte answer; the last byte of a request frame is the answer length.
TCP_REQUEST = bytes.fromhex("000100000006010300000002") + bytes([13])
TCP_ANSWER = bytes.fromhex("00010000000701030412345678")
RTU_REQUEST = bytes.fromhex("010300000002c40b") + bytes([9])
RTU_ANSWER = bytes.fromhex("0103041234567823a7")


def record(frame, flags=0):
    return bytes([flags, len(frame)]) + frame


def seed(stream, *records):
    return bytes([len(stream)]) + stream + b"".join(records)


SEEDS = {
    "tcp_exchange": seed(TCP_ANSWER, record(TCP_INTRO), record(TCP_REQUEST), record(TCP_REQUEST)),
    "rtu_exchange": seed(RTU_ANSWER, record(RTU_INTRO), record(RTU_REQUEST)),
    "no_answer": seed(b"", record(TCP_INTRO), record(TCP_REQUEST)),
    "short_answer": seed(TCP_ANSWER[:5], record(TCP_INTRO), record(TCP_REQUEST)),
    "refused_intro": seed(b"", record(OTHER_INTRO), record(TCP_REQUEST)),
    "unknown_kind": seed(b"", record(UNKNOWN_KIND), record(TCP_REQUEST)),
    "request_without_intro": seed(TCP_ANSWER, record(TCP_REQUEST)),
    "one_byte_request": seed(b"", record(TCP_INTRO), record(b"\x05")),
    "heartbeat_drop": seed(b"", record(TCP_INTRO, 1), record(b"", 1), record(TCP_REQUEST)),
    "close_and_reintroduce": seed(TCP_ANSWER, record(TCP_INTRO, 2), record(RTU_INTRO), record(RTU_REQUEST)),
}


def main():
    corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "exchange_frames")
    os.makedirs(corpus, exist_ok=True)
    for name, body in SEEDS.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(body)


if __name__ == "__main__":
    main()
