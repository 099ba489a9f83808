"""Koyo K-sequence: the enquiry EOT "K" station+0x20 ENQ is answered "K"
station+0x20 ACK; blocks SOH, 0x40 read / 0x46 write words / 0x44 set bit /
0x45 reset bit, 0x01, the address (high byte first), a count, a write's
words, ETB and the exclusive-or of the bytes between SOH and ETB. Answers:
SOH, 0x40, L (low byte first), L bytes (a read: 3 bytes, then the words low
byte first; a write: the acknowledge word 0x88C6 / 0x88C4 / 0x88C5 and one
byte), ETX, the exclusive-or of the bytes from L to the one before ETX. An
ACK after an answer ends the transaction: EOT. Memory: the words of area
"V" at the read addresses; a bit-write address is the bit of the word its
bit area reads.

Faults of its own: eot (EOT in place of the answer), nak (NAK in place of
the answer), count (a read answer one word short)."""
from thirdparty import common

MODELS = ('koyo',)
SOH, ETX, EOT, ENQ, ACK, ETB, NAK = 0x01, 0x03, 0x04, 0x05, 0x06, 0x17, 0x15
# Bit-write start -> read start of the bit areas 32-38.
BIT_AREAS = ((57344, 16640), (59392, 16704), (61440, 16768), (63488, 16896), (64512, 16960), (64768, 16992),
             (65024, 17024))


def xor(data):
    x = 0
    for b in data:
        x ^= b
    return x


def word_of_bit(address):
    for write_start, read_start in sorted(BIT_AREAS, reverse=True):
        if address >= write_start:
            k = address - write_start
            return read_start + k // 16, k % 16
    return None, 0


class Koyo(common.Double):
    def split(self, buffer):
        while buffer:
            first = buffer[0]
            if first == EOT:
                return common.fixed(buffer, 4)
            if first == ACK:
                return buffer[:1], buffer[1:]
            if first == SOH and len(buffer) >= 2:
                if buffer[1] == 0x40:
                    return common.fixed(buffer, 8)
                if buffer[1] in (0x44, 0x45):
                    return common.fixed(buffer, 7)
                if buffer[1] == 0x46:
                    if len(buffer) < 6:
                        return None, buffer
                    return common.fixed(buffer, 8 + 2 * buffer[5])
            if first == SOH:
                return None, buffer
            buffer = buffer[1:]
        return None, buffer

    def take_request(self, request):
        # The session's own bytes (enquiry, ACK) take no answer faults but silence.
        if request[0] in (EOT, ACK):
            self.seen.append(request)
            if self.muted or self.take('silence'):
                return []
            answer = self.answer(request)
            return [(0, answer)] if answer else []
        return common.Double.take_request(self, request)

    def bad_sum(self, answer):
        return answer[:-1] + bytes([answer[-1] ^ 0x01])

    def reply(self, rest):
        head = bytes([SOH, 0x40, len(rest) & 0xFF, len(rest) >> 8]) + rest
        return head + bytes([ETX, xor(head[2:])])

    def answer(self, request):
        if request[0] == EOT:
            return bytes([0x4B, request[2], ACK]) if request[2] == self.station + 0x20 else None
        if request[0] == ACK:
            return bytes([EOT])
        if xor(request[1:-2]) != request[-1]:
            return None
        if self.take('eot'):
            return bytes([EOT])
        if self.take('nak'):
            return bytes([NAK])
        command = request[1]
        address = request[3] << 8 | request[4]
        if command == 0x40:
            count = request[5] - (1 if self.take('count') else 0)
            data = b''.join(w.to_bytes(2, 'little') for w in self.memory.words('V', address, count))
            return self.reply(b'\x00\x00\x00' + data)
        if command == 0x46:
            count = request[5]
            values = [int.from_bytes(request[6 + 2 * i:8 + 2 * i], 'little') for i in range(count)]
            self.memory.put_words('V', address, values)
            return self.reply(b'\xc6\x88\x00')
        word, bit = word_of_bit(address)
        if word is None:
            return None
        self.memory.put_bit('V', word * 16 + bit, 1 if command == 0x44 else 0)
        return self.reply(bytes([0xC4 if command == 0x44 else 0xC5, 0x88, 0]))


def make(model, options):
    return Koyo(model, options)
