"""LG Master-K direct protocol: "rM"/"wM" byte reads and writes, "oM"/"nM"
bit set (OR mask) and reset (AND mask) of one word; addresses and masks with
their two bytes exchanged. Memory area "M": the word address as the frame
gives it (the area's base included), bytes little-endian. Answers: ACK, the
command letter, text, the sum of all before it, EOT. Faults: nak, error (a
NAK answer either way)."""
from thirdparty.common import Double, between, hex2, sum8

MODELS = ('masterk',)

STX, ETX, EOT, ACK, NAK = 0x02, 0x03, 0x04, 0x06, 0x15


def swapped(text):
    v = int(text, 16)
    return (v & 0xFF) << 8 | v >> 8


class MasterK(Double):
    def split(self, buffer):
        return between(buffer, STX, ETX)

    def reply(self, letter, text=b'', first=ACK):
        head = bytes([first]) + letter + text
        return head + hex2(sum8(head)) + bytes([EOT])

    def answer(self, request):
        if len(request) < 14 or hex2(sum8(request[1:-3])) != request[-3:-1] or request[2:3] != b'M':
            return None
        letter, address = request[1:2], swapped(request[3:7])
        if self.take('nak') or self.take('error'):
            return self.reply(letter, first=NAK)
        if letter == b'r':
            n = int(request[7:11], 16)
            return self.reply(letter, b''.join(hex2(b) for b in self.memory.bytes('M', 2 * address, n)))
        if letter == b'w':
            n = int(request[7:11], 16)
            data = bytes(int(request[11 + 2 * i:13 + 2 * i], 16) for i in range(n))
            self.memory.put_bytes('M', 2 * address, data)
            return self.reply(letter)
        if letter in (b'o', b'n'):
            mask = swapped(request[9:13])
            w = self.memory.word('M', address)
            self.memory.put('M', address, w | mask if letter == b'o' else w & mask)
            return self.reply(letter)
        return self.reply(letter, first=NAK)


def make(model, options):
    return MasterK(model, options)
