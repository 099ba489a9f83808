"""LG XBM/XBC/XGK loader port: STX, "r"/"w"/"o"/"n", the device letter (none
for SX), a byte address (four hex digits, low byte first), the rest, a
two-digit sum, ETX. Answers: ACK, the command letter, a read's bytes as hex
pairs, one filler byte, ETX. Memory: bytes of the area named by the device
letter (SX for none); bits of TX/CX as bit n of word n // 16.

Faults of its own: nak (NAK in place of ACK)."""
from thirdparty import common

MODELS = ('lgxbc',)
STX, ETX, ACK, NAK = 0x02, 0x03, 0x06, 0x15
HEX = b'0123456789ABCDEF'


def low_first(text):
    return int(text[2:4] + text[0:2], 16)


class LgXbc(common.Double):
    def split(self, buffer):
        return common.between(buffer, STX, ETX)

    def answer(self, request):
        body = request[1:-3]
        if len(body) < 5:
            return None
        command = chr(body[0])
        at = 1
        area = 'SX'
        if body[1] not in HEX:
            area = chr(body[1])
            at = 2
        address = low_first(body[at:at + 4].decode())
        rest = body[at + 4:]
        if self.take('nak'):
            return bytes([NAK]) + body[0:1] + b'00' + bytes([ETX])
        if command == 'r':
            count = int(rest[:4], 16)
            data = self.memory.bytes(area, address, count)
            return bytes([ACK, ord('r')]) + data.hex().upper().encode() + b'0' + bytes([ETX])
        if command == 'w':
            count = int(rest[:4], 16)
            self.memory.put_bytes(area, address, bytes.fromhex(rest[4:4 + 2 * count].decode()))
        elif command in 'on':
            mask = low_first(rest[2:6].decode())
            word = self.memory.word(area, address // 2)
            self.memory.put(area, address // 2, word | mask if command == 'o' else word & mask)
        else:
            return None
        return bytes([ACK]) + body[0:1] + b'00' + bytes([ETX])


def make(model, options):
    return LgXbc(model, options)
