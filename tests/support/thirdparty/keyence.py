"""Keyence KV text commands (serial and TCP): RDS, WRS, ST/RS, MBS/MBR, MWS.
Memory areas are the device codes ("DM", "MR", "B", "T", "TS", ...; "R" for
the relays written without a code). Relay areas (MR, LR, CR, R) are words per
channel (address / 100); B, T and C are bits; .D values take two words
(low word at 2n). Faults: error ("E1" answers)."""
import re

from thirdparty.common import Double, until

MODELS = ('keyence', 'keyence-tcp')

RELAYS = ('MR', 'LR', 'CR', 'R')
HEX = ('B', 'W', 'VB')
ADDRESS = re.compile(rb'^([A-Z]*?)([0-9A-F]+)$')


class Keyence(Double):
    def __init__(self, model, options):
        super().__init__(model, options)
        self.registered = []

    def split(self, buffer):
        return until(buffer, b'\r')

    def place(self, text):
        """(area, index) of a device text such as DM0100, MR01200, B01A2, 01200."""
        text = text.decode()
        for code in ('CTH', 'CTZ', 'DM', 'TM', 'VM', 'CM', 'EM', 'FM', 'ZF', 'VB', 'TS', 'TC', 'CS', 'CC',
                     'MR', 'LR', 'CR', 'AT', 'W', 'B', 'T', 'C', 'Z'):
            if text.startswith(code):
                rest = text[len(code):]
                break
        else:
            code, rest = 'R', text
        if code in HEX:
            return code, int(rest, 16)
        number = int(rest)
        if code in RELAYS:
            return code, number // 100
        return code, number

    def value32(self, area, n):
        return self.memory.word(area, 2 * n) | self.memory.word(area, 2 * n + 1) << 16

    def put32(self, area, n, v):
        self.memory.put(area, 2 * n, v & 0xFFFF)
        self.memory.put(area, 2 * n + 1, v >> 16)

    def answer(self, request):
        words = request.rstrip(b'\r').split(b' ')
        if self.take('error'):
            return b'E1\r\n'
        verb = words[0]
        if verb == b'RDS':
            head, form = words[1].rsplit(b'.', 1)
            area, n = self.place(head)
            count = int(words[2])
            if form == b'D':
                return b' '.join(b'%010d' % self.value32(area, n + i) for i in range(count)) + b'\r\n'
            if area == 'B':
                # 16 relays a word from the bit address.
                values = [sum(self.memory.bit(area, n + 16 * i + k) << k for k in range(16)) for i in range(count)]
            else:
                values = self.memory.words(area, n, count)
            return b' '.join(b'%05d' % v for v in values) + b'\r\n'
        if verb == b'WRS':
            if b'.' in words[1]:
                head, form = words[1].rsplit(b'.', 1)
                values = words[3:]
            else:
                head, form, values = words[1], b'D', words[3:]
            area, n = self.place(head)
            for i, v in enumerate(values):
                if form == b'D':
                    self.put32(area, n + i, int(v))
                else:
                    self.memory.put(area, n + i, int(v))
            return b'OK\r\n'
        if verb in (b'ST', b'RS'):
            area, n = self.place(words[1])
            self.memory.put_bit(area, n, 1 if verb == b'ST' else 0)
            return b'OK\r\n'
        if verb == b'MBS':
            self.registered = [self.place(w) for w in words[1:]]
            return b'OK\r\n'
        if verb == b'MBR':
            return b' '.join(b'1' if self.memory.bit(a, n) else b'0' for a, n in self.registered) + b'\r\n'
        if verb == b'MWS':
            return b' '.join(b'%010d' % self.value32(*self.place(w)) for w in words[1:]) + b'\r\n'
        return b'E0\r\n'


def make(model, options):
    return Keyence(model, options)
