#!/usr/bin/env python3
"""Writes the seed inputs of the ppi_answer fuzz target.

Input layout: byte 0 selects the device (0 S7-200, 1 S7-200 SMART), byte 1
the planned block (row of the scenario table in PpiAnswerCases.cpp), the
rest is what the serial line delivers: the acknowledgement 0xE5 of the job,
then the answer to the poll, per frame. Station 2. The files land in
corpus/ppi_answer/ beside this script as seed_*; found_* files there are
inputs the fuzzer kept for new coverage (merged with -merge=1
-use_counters=0).
"""
import os

STATION = 2
ACK = b"\xE5"
S7200, SMART = 0, 1


def telegram(body, le=None):
    """SD2 around body (DA onwards)."""
    n = len(body) if le is None else le
    return bytes([0x68, n, n, 0x68]) + body + bytes([sum(body) & 0xFF, 0x16])


def answer_body(param, data, err=(0, 0), station=STATION):
    return (bytes([0x00, station, 0x08, 0x32, 0x03, 0x00, 0x00, 0x00, 0x00]) + len(param).to_bytes(2, "big")
            + len(data).to_bytes(2, "big") + bytes(err) + param + data)


def read_answer(payload, transport=0x04, code=0xFF, err=(0, 0), length=None, station=STATION):
    if length is None:
        length = len(payload) * 8 if transport in (0x03, 0x04, 0x05) else len(payload)
    item = bytes([code, transport]) + length.to_bytes(2, "big") + payload
    return telegram(answer_body(b"\x04\x01", item, err, station))


def write_answer(code=0xFF, err=(0, 0)):
    return telegram(answer_body(b"\x05\x01", bytes([code]), err))


def pattern(n, seed=0x10):
    return bytes((seed + i) & 0xFF for i in range(n))


def timers(values):
    return read_answer(b"".join(bytes([v & 1, 0, 0, v >> 8 & 0xFF, v & 0xFF]) for v in values), 0x09)


def counters(values):
    return read_answer(b"".join(bytes([v & 1, v >> 8 & 0xFF, v & 0xFF]) for v in values), 0x09)


def with_fcs(frame, delta):
    frame = bytearray(frame)
    frame[-2] = (frame[-2] + delta) & 0xFF
    return bytes(frame)


# The answers of each scenario, one (acknowledgement, answer) pair per frame.
GOOD = {
    0: ACK + read_answer(b"\x01\x02\x03\x04"),
    1: ACK + timers([0x0100, 0x0201, 0x0302]),
    2: ACK + counters([0x1234]),
    3: ACK + write_answer(),
    4: ACK + write_answer(),
    5: ACK + read_answer(b"\x11\x22\x33\x44") + ACK + read_answer(b"\x0A\x0B\x0C\x0D"),
    6: ACK + timers([i % 2 for i in range(16)]),
    7: ACK + counters([i % 3 == 0 for i in range(16)]),
    8: ACK + read_answer(b"\x10\x00"),
    9: ACK + read_answer(pattern(234)) + ACK + read_answer(pattern(66, 0x80)),
    10: ACK + write_answer(),
    11: ACK + read_answer(b"\x55\xAA") + ACK + read_answer(b"\x3F\xC0\x00\x00"),
    12: ACK + write_answer(),
}


def seeds():
    s = {}
    for device, model in ((S7200, "s7200"), (SMART, "smart")):
        for row, stream in GOOD.items():
            s[f"{model}_r{row:02}_good"] = (device, row, stream)
        good = read_answer(b"\x01\x02\x03\x04")
        s[f"{model}_r00_stray_bytes"] = (device, 0, ACK + b"\x00\xFF\x68\x10\x68" + good)
        s[f"{model}_r00_no_ack"] = (device, 0, good + ACK + good)
        s[f"{model}_r00_silence_after_ack"] = (device, 0, ACK)
        s[f"{model}_r00_bad_fcs"] = (device, 0, ACK + with_fcs(good, 1))
        s[f"{model}_r00_error_class"] = (device, 0, ACK + read_answer(b"\x01\x02\x03\x04", err=(0x85, 0x00)))
        s[f"{model}_r00_data_length_short"] = (device, 0, ACK + read_answer(b"\x01\x02\x03"))
        s[f"{model}_r00_data_length_past"] = (device, 0, ACK + read_answer(b"\x01\x02\x03\x04", length=8 * 200))
        s[f"{model}_r00_item_refused"] = (device, 0, ACK + read_answer(b"", code=0x0A, transport=0, length=0))
        s[f"{model}_r00_other_station"] = (device, 0, ACK + read_answer(b"\x01\x02\x03\x04", station=3))
        s[f"{model}_r00_length_bytes_differ"] = (device, 0, ACK + good[:2] + b"\x1C" + good[3:])
        s[f"{model}_r00_truncated"] = (device, 0, ACK + good[:20])
        s[f"{model}_r00_le_past_answer"] = (device, 0, ACK + b"\x68\xFF\xFF\x68" + good[4:])
        s[f"{model}_r00_noise_past_scan_limit"] = (device, 0, ACK + b"\x68\x01" * 1100 + good)
        s[f"{model}_r00_ack_polls_then_answer"] = (device, 0, ACK * 8 + good)
        s[f"{model}_r01_timer_count_short"] = (device, 1, ACK + timers([1, 2]))
        s[f"{model}_r03_write_refused"] = (device, 3, ACK + write_answer(0x05))
        s[f"{model}_r04_write_error_class"] = (device, 4, ACK + write_answer(err=(0x85, 0x03)))
        s[f"{model}_r09_second_frame_missing"] = (device, 9, GOOD[9][:240])
    return s


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "ppi_answer")
    os.makedirs(folder, exist_ok=True)
    for name, (device, scenario, stream) in seeds().items():
        with open(os.path.join(folder, "seed_" + name), "wb") as f:
            f.write(bytes([device, scenario]) + stream)


if __name__ == "__main__":
    main()
