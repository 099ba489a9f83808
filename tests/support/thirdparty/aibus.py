"""Yudian AI bus instruments: 8-byte requests ('R' read, 'C' write of a
parameter), 10-byte answers (PV, SV, MV, alarm, parameter, check value).
Memory areas: "P" parameters (P 0 is SV), "PV", "MV", "AL" (word 0 each).
Faults: badsum (check value off by one)."""
from thirdparty.common import Double, fixed

MODELS = ('aibus',)


class AiBus(Double):
    def split(self, buffer):
        return fixed(buffer, 8)

    def bad_sum(self, answer):
        return answer[:8] + bytes([answer[8] ^ 1]) + answer[9:]

    def answer(self, request):
        address = 0x80 + self.station
        if request[0] != address or request[1] != address:
            return None
        command, parameter = request[2], request[3]
        value = request[4] | request[5] << 8
        check = request[6] | request[7] << 8
        expected = (command + self.station + 256 * parameter + (value if command == 0x43 else 0)) & 0xFFFF
        if check != expected:
            return None
        if command == 0x43:
            self.memory.put('P', parameter, value)
        pv, sv = self.memory.word('PV', 0), self.memory.word('P', 0)
        mv, alarm = self.memory.word('MV', 0) & 0xFF, self.memory.word('AL', 0) & 0xFF
        p = self.memory.word('P', parameter)
        total = (pv + sv + (mv | alarm << 8) + p + self.station) & 0xFFFF
        words = (pv, sv, mv | alarm << 8, p, total)
        return b''.join(bytes([w & 0xFF, w >> 8]) for w in words)


def make(model, options):
    return AiBus(model, options)
