"""Yaskawa MP series over UDP. mp23: the 30-byte head (byte 4 0x14 read /
0x15 write, area code at 20, register at 22, count at 28, low byte first)
and a write's registers; the length field at 2-3 is taken in either byte
order (the panel writes it high byte first in reads, low byte first in
writes). Answers: a read repeats the head with the count and the registers
from 30; a write the first 20 bytes with byte 4 0x15. mp3000: the 218 head
(0x11, serial, total length at 6) and the MEMOBUS part (0x43, 0x49 read /
0x4B write at 15, letter at 18, start at 20 as 32 bits, count at 24).
Answers: 0x19, its total length at 6, the function at 15, a read's count at
20 and its registers from 22, a write's count at 24. Memory: words of the
area named by its MP3000 letter (S, I, O, M, G).

Faults of its own: error (an MP3000 error answer: function 0x8B / 0xC9;
MP23xx: byte 4 0x95), count (one register fewer than asked)."""
from thirdparty import common

MODELS = ('mp23', 'mp3000')
MP23_AREAS = {0x00: 'S', 0x02: 'I', 0x07: 'O', 0x03: 'M', 0x01: 'G'}


def le16(v):
    return (v & 0xFFFF).to_bytes(2, 'little')


class Mp23(common.Double):
    def foreign_answer(self, answer):
        # Another register's answer.
        return answer[:22] + le16(int.from_bytes(answer[22:24], 'little') + 1) + answer[24:]

    def answer(self, request):
        if len(request) < 30 or request[1] != 0x7F or request[20] not in MP23_AREAS:
            return None
        area = MP23_AREAS[request[20]]
        reg = int.from_bytes(request[22:24], 'little')
        count = int.from_bytes(request[28:30], 'little')
        if self.take('error'):
            return request[:4] + b'\x95' + request[5:20]
        if request[4] == 0x15:
            data = request[30:30 + 2 * count]
            self.memory.put_words(area, reg, [int.from_bytes(data[2 * i:2 * i + 2], 'little') for i in range(count)])
            return request[:20]
        if self.take('count'):
            count -= 1
        data = b''.join(le16(w) for w in self.memory.words(area, reg, count))
        total = 30 + len(data)
        return request[:2] + bytes([(total - 4) >> 8, (total - 4) & 0xFF]) + request[4:28] + le16(count) + data


class Mp3000(common.Double):
    def answer(self, request):
        if len(request) < 26 or request[0] != 0x11 or request[14] != 0x43:
            return None
        function = request[15]
        area = chr(request[18])
        start = int.from_bytes(request[20:24], 'little')
        count = int.from_bytes(request[24:26], 'little')
        error = self.take('error')
        if function == 0x4B:
            data = request[26:26 + 2 * count]
            if not error:
                self.memory.put_words(area, start,
                                      [int.from_bytes(data[2 * i:2 * i + 2], 'little') for i in range(count)])
            memobus = le16(12) + bytes([0x43, 0x8B if error else 0x4B, 0x10, 0, request[18], 0]) \
                + request[20:24] + le16(count)
        else:
            if self.take('count'):
                count -= 1
            data = b''.join(le16(w) for w in self.memory.words(area, start, count))
            memobus = le16(8 + len(data)) + bytes([0x43, 0xC9 if error else 0x49, 0, 0, 0, 0]) + le16(count) + data
        return bytes([0x19, request[1]]) + bytes(4) + le16(12 + len(memobus)) + bytes(4) + memobus


def make(model, options):
    return Mp23(model, options) if model == 'mp23' else Mp3000(model, options)
