"""Panasonic Mewtocol command frames ("%" station "#" command, BCC, CR) on a
serial line or TCP: RD/WD (DT "D", link "L", file "F"), RS/WS, RK/WK,
RCC/WCC (X, Y, R, L, T, C words), WCS (one contact). Memory areas: "DT",
"LD", "FL", "SV", "K" and the contact letters. Faults: error (error 42),
station (another station answers)."""
from thirdparty.common import Double, hex2, until

MODELS = ('mewtocol', 'mewtocol-tcp')

DATA = {b'D': 'DT', b'L': 'LD', b'F': 'FL'}


def bcc(text):
    x = 0
    for c in text:
        x ^= c
    return hex2(x)


class Mewtocol(Double):
    def split(self, buffer):
        at = buffer.find(b'%')
        if at < 0:
            return None, b''
        return until(buffer[at:], b'\r')

    def reply(self, station, body):
        text = b'%' + station + body
        return text + bcc(text) + b'\r'

    def answer(self, request):
        if len(request) < 8 or bcc(request[:-3]) != request[-3:-1]:
            return None
        station = request[1:3]
        if int(station, 16) != self.station:
            return None
        if self.take('station'):
            station = b'%02X' % ((self.station + 1) & 0xFF)
        if self.take('error'):
            return self.reply(station, b'!42')
        body = request[4:-3]
        command = body[:2]
        if body[:3] == b'WCS':
            letter, word, bit, value = body[3:4].decode(), int(body[4:7]), int(body[7:8], 16), body[8:9]
            self.memory.put_bit(letter, 16 * word + bit, value == b'1')
            return self.reply(station, b'$WC')
        if command in (b'RD', b'WD'):
            area, first, last, data = DATA[body[2:3]], int(body[3:8]), int(body[8:13]), body[13:]
        elif command in (b'RS', b'WS'):
            area, first, last, data = 'SV', int(body[2:6]), int(body[6:10]), body[10:]
        elif command in (b'RK', b'WK'):
            area, first, last, data = 'K', int(body[2:7]), int(body[7:12]), body[12:]
        elif command in (b'RC', b'WC') and body[2:3] == b'C':
            area, first, last, data = body[3:4].decode(), int(body[4:8]), int(body[8:12]), body[12:]
        else:
            return self.reply(station, b'!41')
        count = last - first + 1
        if command[0:1] == b'R':
            out = b''.join(b'%02X%02X' % (w & 0xFF, w >> 8) for w in self.memory.words(area, first, count))
            return self.reply(station, b'$' + command + out)
        for i in range(count):
            pair = data[4 * i:4 * i + 4]
            self.memory.put(area, first + i, int(pair[:2], 16) | int(pair[2:], 16) << 8)
        return self.reply(station, b'$' + command)


def make(model, options):
    return Mewtocol(model, options)
