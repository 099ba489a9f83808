#!/usr/bin/env python3
"""Writes the seed inputs of the s7_answer fuzz target.

Input layout: byte 0 selects the checker (0 client reads, 1 client writes,
2 answer checks on their own, 3 S7 Ethernet devices), byte 1 its scenario
(row of the tables in S7AnswerCases.cpp), byte 2 the size of the pieces the
stream arrives in (0: whole), byte 3 flags (1: handshake answers given,
2: the peer closes at the end, 4: setup confirms 240 bytes), then what the
peer sends. The files land in corpus/s7_answer/ beside this script as
seed_*; found_* files there are inputs the fuzzer kept for new coverage
(merged with -merge=1 -use_counters=0).
"""
import os

READ, WRITE, CHECKS, DEVICE = 0, 1, 2, 3
CANNED, CLOSED, SMALL_PDU = 1, 2, 4
DB, MK, PE, PA = 0x84, 0x83, 0x81, 0x82

# Items of the client's read scenarios: amounts per item, in order.
READ_ROWS = [
    [200],
    [3, 1, 2, 5],
    [1000],
    [2] * 22,
    [12],
    [100, 100, 100, 100],
    [500, 3],
]
WRITE_ROWS = [200, 1, 12, 1000, 3]


def tpkt(payload):
    n = len(payload) + 4
    return bytes([0x03, 0x00, n >> 8, n & 0xFF]) + payload


def dt(pdu, eot=True):
    return tpkt(bytes([0x02, 0xF0, 0x80 if eot else 0x00]) + pdu)


def connection_confirm(code=0xD0):
    return tpkt(bytes([0x11, code, 0x00, 0x01, 0x00, 0x01, 0x00, 0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00,
                       0xC2, 0x02, 0x03, 0x02]))


def ack_data(ref, param, data, err=(0, 0), rosctr=0x03):
    return (bytes([0x32, rosctr, 0x00, 0x00, ref >> 8, ref & 0xFF, len(param) >> 8, len(param) & 0xFF,
                   len(data) >> 8, len(data) & 0xFF]) + bytes(err) + param + data)


def setup_pdu(pdu=480, err=(0, 0)):
    return ack_data(0, bytes([0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, pdu >> 8, pdu & 0xFF]), b"", err)


def handshake(pdu=480):
    return connection_confirm() + dt(setup_pdu(pdu))


def pattern(n, seed=0x10):
    return bytes((seed + i) & 0xFF for i in range(n))


def read_pdu(ref, items, err=(0, 0)):
    """items: (return code, transport, bytes) each; fill bytes after odd items but the last."""
    data = b""
    for i, (code, transport, payload) in enumerate(items):
        if code != 0xFF:
            data += bytes([code, 0, 0, 0])
            continue
        length = len(payload) * 8 if transport in (0x03, 0x04, 0x05) else len(payload)
        data += bytes([code, transport, length >> 8, length & 0xFF]) + payload
        if len(payload) % 2 and i + 1 < len(items):
            data += b"\x00"
    return ack_data(ref, bytes([0x04, len(items)]), data, err)


def write_pdu(ref, code=0xFF, err=(0, 0)):
    return ack_data(ref, bytes([0x05, 0x01]), bytes([code]), err)


def plan_requests(amounts, pdu=480):
    """The client's packing of items into Read Var requests (pieces per request)."""
    requests, batch, answer, last_odd = [], [], 14, False
    for amount in amounts:
        offset = 0
        while offset < amount:
            room = pdu - answer - (1 if last_odd else 0) - 4
            full = len(batch) == 20 or 12 + 12 * (len(batch) + 1) > pdu
            if batch and (room < 1 or full):
                requests.append(batch)
                batch, answer, last_odd = [], 14, False
                continue
            piece = min(amount - offset, room)
            batch.append(piece)
            answer += (1 if last_odd else 0) + 4 + piece
            last_odd = piece % 2 == 1
            offset += piece
    if batch:
        requests.append(batch)
    return requests


def read_answers(amounts, pdu=480, first_ref=1):
    out = b""
    for i, pieces in enumerate(plan_requests(amounts, pdu)):
        out += dt(read_pdu(first_ref + i, [(0xFF, 0x04, pattern(n, 0x20 + i)) for n in pieces]))
    return out


def write_answers(amount, pdu=480, first_ref=1):
    pieces = -(-amount // (pdu - 28))
    return b"".join(dt(write_pdu(first_ref + i)) for i in range(pieces))


def split_pdu(pdu, at):
    """One PDU in two data TPDUs, the first without end of transmission."""
    return dt(pdu[:at], eot=False) + dt(pdu[at:])


def seeds():
    s = {}
    good = dt(read_pdu(1, [(0xFF, 0x04, pattern(200))]))
    # client reads: every scenario whole, twice over (two rounds), and on a small PDU
    for row, amounts in enumerate(READ_ROWS):
        rounds = read_answers(amounts)
        s[f"read_r{row}_good"] = (READ, row, 0, CANNED, rounds + read_answers(amounts, first_ref=1 + len(plan_requests(amounts))))
        small = read_answers(amounts, 240)
        s[f"read_r{row}_pdu240"] = (READ, row, 0, CANNED | SMALL_PDU, small)
    s["read_r0_handshake_in_stream"] = (READ, 0, 0, 0, handshake() + good)
    s["read_r0_in_pieces_of_5"] = (READ, 0, 5, CANNED, good)
    s["read_r0_byte_by_byte_closed"] = (READ, 0, 1, CANNED | CLOSED, good)
    s["read_r0_split_tpdu"] = (READ, 0, 0, CANNED, split_pdu(read_pdu(1, [(0xFF, 0x04, pattern(200))]), 30))
    s["read_r0_octets"] = (READ, 0, 0, CANNED, dt(read_pdu(1, [(0xFF, 0x09, pattern(200))])))
    s["read_r0_tpkt_version"] = (READ, 0, 0, CANNED, b"\x02" + good[1:])
    s["read_r0_tpkt_length_past"] = (READ, 0, 0, CANNED, good[:2] + b"\x08\x01" + good[4:])
    s["read_r0_tpkt_length_short"] = (READ, 0, 0, CANNED, good[:2] + b"\x00\x05" + good[4:])
    s["read_r0_truncated"] = (READ, 0, 0, CANNED, good[:120])
    s["read_r0_not_dt"] = (READ, 0, 0, CANNED, good[:4] + b"\x02\xE0\x80" + good[7:])
    s["read_r0_reference"] = (READ, 0, 0, CANNED, dt(read_pdu(7, [(0xFF, 0x04, pattern(200))])))
    s["read_r0_error_class"] = (READ, 0, 0, CANNED, dt(read_pdu(1, [(0xFF, 0x04, pattern(200))], err=(0x85, 0x01))))
    s["read_r0_address_out_of_range"] = (READ, 0, 0, CANNED, dt(read_pdu(1, [(0x05, 0, b"")])))
    s["read_r0_no_such_db"] = (READ, 0, 0, CANNED, dt(read_pdu(1, [(0x0A, 0, b"")])))
    pdu = bytearray(read_pdu(1, [(0xFF, 0x04, pattern(200))]))
    pdu[13] = 2   # item count
    s["read_r0_item_count"] = (READ, 0, 0, CANNED, dt(bytes(pdu)))
    pdu = bytearray(read_pdu(1, [(0xFF, 0x04, pattern(200))]))
    pdu[16:18] = (8 * 240).to_bytes(2, "big")   # item length past the data
    s["read_r0_item_length_past"] = (READ, 0, 0, CANNED, dt(bytes(pdu)))
    pdu = bytearray(read_pdu(1, [(0xFF, 0x04, pattern(200))]))
    pdu[8:10] = (300).to_bytes(2, "big")   # data length past the PDU
    s["read_r0_data_length_past"] = (READ, 0, 0, CANNED, dt(bytes(pdu)))
    s["read_r1_second_refused"] = (READ, 1, 0, CANNED, dt(read_pdu(1, [(0xFF, 0x04, pattern(3)), (0x0A, 0, b""),
                                                                       (0xFF, 0x04, pattern(2)), (0xFF, 0x04, pattern(5))])))
    s["handshake_confirm_refused"] = (READ, 0, 0, 0, connection_confirm(0xE0) + dt(setup_pdu()) + good)
    s["handshake_setup_refused"] = (READ, 0, 0, 0, connection_confirm() + dt(setup_pdu(err=(0x81, 0x04))) + good)
    s["handshake_pdu_too_small"] = (READ, 0, 0, 0, connection_confirm() + dt(setup_pdu(32)) + good)
    s["handshake_pdu_large"] = (READ, 2, 0, 0, connection_confirm() + dt(setup_pdu(960)) + read_answers([1000]))

    # client writes: each scenario, both calls
    for row, amount in enumerate(WRITE_ROWS):
        n = -(-amount // (480 - 28))
        s[f"write_r{row}_good"] = (WRITE, row, 0, CANNED, write_answers(amount) + write_answers(amount, first_ref=1 + n))
    s["write_r3_pdu240"] = (WRITE, 3, 0, CANNED | SMALL_PDU, write_answers(1000, 240))
    s["write_r0_out_of_range"] = (WRITE, 0, 0, CANNED, dt(write_pdu(1, 0x05)))
    s["write_r0_error_class"] = (WRITE, 0, 0, CANNED, dt(write_pdu(1, err=(0x85, 0x00))))
    s["write_r0_two_results"] = (WRITE, 0, 0, CANNED, dt(ack_data(1, b"\x05\x01", b"\xFF\xFF")))
    s["write_r0_in_pieces_of_3"] = (WRITE, 0, 3, CANNED | CLOSED, dt(write_pdu(1)))

    # answer checks on their own (scenario 0 TPKT, 1 confirm, 2 setup, 3 write, 4 + 5 n reads of row n)
    s["checks_tpkt"] = (CHECKS, 0, 0, 0, good[:4])
    s["checks_confirm"] = (CHECKS, 1, 0, 0, connection_confirm())
    s["checks_setup"] = (CHECKS, 2, 0, 0, setup_pdu())
    s["checks_setup_240"] = (CHECKS, 2, 0, 0, setup_pdu(240))
    s["checks_write"] = (CHECKS, 3, 0, 0, write_pdu(1))
    for row, amounts in enumerate(READ_ROWS):
        items = [(0xFF, 0x04, pattern(n)) for n in amounts[:20]]
        s[f"checks_read_r{row}"] = (CHECKS, 4 + 5 * row, 0, 0, read_pdu(1, items))
    s["checks_read_r1_refused"] = (CHECKS, 9, 0, 0, read_pdu(1, [(0x05, 0, b""), (0xFF, 0x04, pattern(1)),
                                                                 (0xFF, 0x04, pattern(2)), (0x0A, 0, b"")]))

    # devices (see the scenario table): strings, values, bit writes
    text = b"\x08\x03abc" + bytes(5)
    wide = bytes.fromhex("0004 0003 0078 0079 007A 0000")
    answer = lambda ref, payload, transport=0x04: dt(read_pdu(ref, [(0xFF, transport, payload)]))
    s["device_r0_string"] = (DEVICE, 0, 0, CANNED, answer(1, text))
    s["device_r0_string_octets"] = (DEVICE, 0, 0, CANNED, answer(1, text, 0x09))
    s["device_r0_string_length_past"] = (DEVICE, 0, 0, CANNED, answer(1, b"\x08\xFFabc" + bytes(5)))
    s["device_r0_handshake_in_stream"] = (DEVICE, 0, 0, 0, handshake() + handshake() + answer(1, text))
    s["device_r1_wide"] = (DEVICE, 1, 0, CANNED, answer(1, wide))
    s["device_r1_wide_length_past"] = (DEVICE, 1, 0, CANNED, answer(1, bytes.fromhex("0004 7FFF 0078 0079 007A 0000")))
    s["device_r2_indexed_string"] = (DEVICE, 2, 0, CANNED, answer(1, b"\x0A\x03abc" + bytes(7)))
    s["device_r3_string_write"] = (DEVICE, 3, 0, CANNED, b"hello" + bytes(7) + dt(write_pdu(1)))
    s["device_r3_string_write_unterminated"] = (DEVICE, 3, 0, CANNED, b"overlong tex" + dt(write_pdu(1)))
    s["device_r4_wide_write"] = (DEVICE, 4, 0, CANNED, "xyz".encode("utf-16-le") + bytes(6) + dt(write_pdu(1)))
    s["device_r5_smart_string"] = (DEVICE, 5, 0, CANNED, answer(1, b"abc" + bytes(7)))
    s["device_r6_smart_wide_write"] = (DEVICE, 6, 0, CANNED, "ab".encode("utf-16-le") + bytes(4) + dt(write_pdu(1)))
    s["device_r7_values_and_string"] = (DEVICE, 7, 0, CANNED, answer(1, b"\x12\x34\x00\x00" + text) + answer(2, pattern(4)))
    s["device_r8_merged_frames"] = (DEVICE, 8, 0, CANNED,
                                    dt(read_pdu(1, [(0xFF, 0x04, b"\x12\x34"), (0xFF, 0x04, text)])) + answer(2, pattern(4)))
    s["device_r8_second_item_refused"] = (DEVICE, 8, 0, CANNED,
                                          dt(read_pdu(1, [(0xFF, 0x04, b"\x12\x34"), (0x05, 0, b"")])) + answer(2, pattern(4)))
    s["device_r9_bit_write"] = (DEVICE, 9, 0, CANNED, answer(1, b"\x00") + dt(write_pdu(2)))
    s["device_r10_bits_and_word"] = (DEVICE, 10, 0, CANNED, answer(1, pattern(12)) + answer(2, b"\x12\x34"))
    s["device_r11_long_string"] = (DEVICE, 11, 0, CANNED, answer(1, bytes([254, 200]) + pattern(298)))
    s["device_r11_long_string_in_pieces"] = (DEVICE, 11, 7, CANNED | CLOSED, answer(1, bytes([254, 200]) + pattern(298)))
    return s


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "s7_answer")
    os.makedirs(folder, exist_ok=True)
    for name, (checker, scenario, chunk, flags, stream) in seeds().items():
        with open(os.path.join(folder, "seed_" + name), "wb") as f:
            f.write(bytes([checker, scenario, chunk, flags]) + stream)


if __name__ == "__main__":
    main()
