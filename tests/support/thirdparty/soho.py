"""SOHO: DLE STX, head (command 0x80 read / 0x40 write, 0x24, count, area
byte), per word its address (and a write's value), most significant byte
first, DLE ETX, CRC-16 (polynomial 0x8821, initial 0) of head and body,
high byte first; every DLE between DLE STX and DLE ETX doubled. Answers:
DLE STX, head (command, 0x24, status 0x20, area), body doubled (a read: per
word address and value; a write: the count), DLE ETX, CRC. Memory: words of
area "1" (area byte 0x31) and "2".

Faults of its own: error (status 0x21)."""
from thirdparty import common

MODELS = ('soho',)
DLE, STX, ETX = 0x10, 0x02, 0x03


def crc(data):
    value = 0
    for b in data:
        value ^= b << 8
        for _ in range(8):
            value = ((value << 1) ^ 0x8821) if value & 0x8000 else value << 1
            value &= 0xFFFF
    return value


def stuffed(data):
    return data.replace(bytes([DLE]), bytes([DLE, DLE]))


class Soho(common.Double):
    def split(self, buffer):
        at = buffer.find(bytes([DLE, STX]))
        if at < 0:
            return None, buffer[-1:]
        buffer = buffer[at:]
        i = 2
        plain = b''
        while i + 1 < len(buffer):
            if buffer[i] == DLE and buffer[i + 1] == DLE:
                plain += bytes([DLE])
                i += 2
            elif buffer[i] == DLE and buffer[i + 1] == ETX:
                if len(buffer) < i + 4:
                    return None, buffer
                self.plain = plain
                return buffer[:i + 4], buffer[i + 4:]
            else:
                plain += buffer[i:i + 1]
                i += 1
        return None, buffer

    def frame(self, head, body):
        sum16 = crc(head + body)
        return bytes([DLE, STX]) + head + stuffed(body) + bytes([DLE, ETX, sum16 >> 8, sum16 & 0xFF])

    def answer(self, request):
        plain = self.plain
        if len(plain) < 4 or crc(plain) != (request[-2] << 8 | request[-1]):
            return None
        command, count, area = plain[0], plain[2], chr(plain[3])
        if command == 0x80:
            body = b''
            for i in range(count):
                address = plain[4 + 2 * i] << 8 | plain[5 + 2 * i]
                value = self.memory.word(area, address)
                body += bytes([address >> 8, address & 0xFF, value >> 8, value & 0xFF])
            return self.frame(bytes([0x80, 0x24, 0x20, plain[3]]), body)
        for i in range(count):
            item = plain[4 + 4 * i:8 + 4 * i]
            self.memory.put(area, item[0] << 8 | item[1], item[2] << 8 | item[3])
        status = 0x21 if self.take('error') else 0x20
        return self.frame(bytes([0x40, 0x24, status, plain[3]]), bytes([count]))


def make(model, options):
    return Soho(model, options)
