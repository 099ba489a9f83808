"""FATEK FBs ASCII protocol: commands 46 (read), 47 (write registers), 42
(one point). Memory areas: registers "R", "D", "RT", "RC", "DRT", "DRC"
(32-bit values as word pairs, low word at 2n); discrete "X", "Y", "S", "M",
"T", "C" as bits. Faults: error (error flag "1")."""
from thirdparty.common import Double, between, hex2, sum8

MODELS = ('fatek',)

STX, ETX = 0x02, 0x03
POINTS = 'XYSMTC'


def place(text):
    """(area, address, rest) of a name and address: WX0016, D00100, DRT0010, R00005."""
    if text[:3] in (b'DRT', b'DRC'):
        return text[:3].decode(), int(text[3:7]), text[7:]
    name = text[:2].decode()
    if name in ('R0', 'D0'):
        return name[0], int(text[2:6]), text[6:]
    return name, int(text[2:6]), text[6:]


class Fatek(Double):
    def split(self, buffer):
        return between(buffer, STX, ETX)

    def reply(self, station, command, data=b'', flag=b'0'):
        text = bytes([STX]) + station + command + flag + data
        return text + hex2(sum8(text)) + bytes([ETX])

    def answer(self, request):
        if len(request) < 8 or hex2(sum8(request[:-3])) != request[-3:-1]:
            return None
        station, command, body = request[1:3], request[3:5], request[5:-3]
        if int(station, 16) != self.station:
            return None
        if self.take('error'):
            return self.reply(station, command, flag=b'1')
        if command == b'42':
            action, point, address = body[0:1], body[1:2].decode(), int(body[2:6])
            self.memory.put_bit(point, address, action == b'3')
            return self.reply(station, command)
        count = int(body[:2], 16)
        area, address, data = place(body[2:])
        if command == b'46':
            if area.startswith('W') and area[1] in POINTS:
                words = [sum(self.memory.bit(area[1], address + 16 * w + i) << i for i in range(16))
                         for w in range(count)]
                return self.reply(station, command, b''.join(b'%04X' % v for v in words))
            if area in ('DRT', 'DRC'):
                values = [self.memory.word(area, 2 * (address + i)) | self.memory.word(area, 2 * (address + i) + 1) << 16
                          for i in range(count)]
                return self.reply(station, command, b''.join(b'%08X' % v for v in values))
            return self.reply(station, command, b''.join(b'%04X' % v for v in self.memory.words(area, address, count)))
        if command == b'47':
            for i in range(count):
                if area in ('DRT', 'DRC'):
                    v = int(data[8 * i:8 * i + 8], 16)
                    self.memory.put(area, 2 * (address + i), v & 0xFFFF)
                    self.memory.put(area, 2 * (address + i) + 1, v >> 16)
                elif area.startswith('W') and area[1] in POINTS:
                    v = int(data[4 * i:4 * i + 4], 16)
                    for b in range(16):
                        self.memory.put_bit(area[1], address + 16 * i + b, v >> b & 1)
                else:
                    self.memory.put(area, address + i, int(data[4 * i:4 * i + 4], 16))
            return self.reply(station, command)
        return self.reply(station, command, flag=b'4')


def make(model, options):
    return Fatek(model, options)
