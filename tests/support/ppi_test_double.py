#!/usr/bin/python3
"""A Siemens S7-200 on a PPI line, for the tests: written from the telegram
tables of the PPI devices (no independent PPI peer exists). It answers an S7
read or write job (SD2) with the acknowledgement 0xE5, then a poll (SD1) with
the data telegram or the 24-byte write acknowledgement, from memory for every
area: I, Q, M, V, SM, S, timers and counters.

    ppi_test_double.py TTY [STATION]

Prints "ready" once the line is open. Commands on standard input, each
answered by one line ("ok ..." or "error ..."):
    get AREA START COUNT      AREA: I Q M V SM S (bytes) or T C (16-bit values)
    set AREA START HEX        for T and C: 16-bit values, most significant first
    bits AREA START HEX       timer or counter status bits, one byte (0/1) each
    fault NAME [N]            the next N answers (default 1): noack, silence,
                              badfcs, errclass, datalen, stray; e5polls answers
                              the next N polls with 0xE5
    polls                     function codes of the polls seen so far (hex)
    jobs                      number of jobs taken
    quit
"""
import os
import sys

from line_double import FaultCounts, open_raw_line, serve_line

AREAS = {'I': 0x81, 'Q': 0x82, 'M': 0x83, 'V': 0x84, 'SM': 0x05, 'S': 0x04}


class Double(FaultCounts):
    def __init__(self, path, station):
        self.fd = open_raw_line(path)
        self.station = station
        self.memory = {code: bytearray(20480) for code in AREAS.values()}
        self.timers = [[0, 0] for _ in range(256)]     # [bit, value]
        self.counters = [[0, 0] for _ in range(256)]
        self.faults = {}
        self.polls = []
        self.jobs = 0
        self.pending = None
        self.buffer = bytearray()

    # ---- faults
    # ---- telegrams
    @staticmethod
    def fcs(data):
        return sum(data) & 0xFF

    def telegram(self, body):
        """SD2 around body (DA onwards)."""
        le = len(body)
        return bytes([0x68, le, le, 0x68]) + bytes(body) + bytes([self.fcs(body), 0x16])

    def answer(self, ref, param, data, err=(0, 0)):
        body = bytearray([0x00, self.station, 0x08, 0x32, 0x03, 0x00, 0x00]) + ref
        body += len(param).to_bytes(2, 'big') + len(data).to_bytes(2, 'big') + bytes(err) + param + data
        return body

    def items(self, table, width, start, count):
        out = bytearray()
        for i in range(start, start + count):
            if i >= len(table):
                return None
            bit, value = table[i]
            out += bytes([1 if bit else 0]) + (b'\x00\x00' if width == 5 else b'') + value.to_bytes(2, 'big')
        return out

    def job(self, t):
        ref = t[11:13]
        function = t[17]
        transport, count = t[22], t[24] | (t[25] << 8)
        db, area = t[26], t[27]
        address = (t[28] << 16) | (t[29] << 8) | t[30]
        if function == 0x04:
            if area in (0x1F, 0x1E):
                width = 5 if area == 0x1F else 3
                data = self.items(self.timers if area == 0x1F else self.counters, width, address, count)
                if data is None:
                    return self.answer(ref, bytearray([0x04, 0x01]), bytearray([0x05, 0x00, 0x00, 0x00]))
                item = bytearray([0xFF, 0x09]) + len(data).to_bytes(2, 'big') + data
            else:
                memory = self.memory.get(area)
                start = address // 8
                if memory is None or start + count > len(memory):
                    return self.answer(ref, bytearray([0x04, 0x01]), bytearray([0x0A if memory is None else 0x05, 0, 0, 0]))
                data = memory[start:start + count]
                item = bytearray([0xFF, 0x04]) + (8 * count).to_bytes(2, 'big') + data
            return self.answer(ref, bytearray([0x04, 0x01]), item)
        if function == 0x05:
            kind = t[32]
            bits = (t[33] << 8) | t[34]
            payload = t[35:-2]
            code = 0xFF
            if area in (0x1F, 0x1E):
                width = 5 if area == 0x1F else 3
                table = self.timers if area == 0x1F else self.counters
                for i in range(count):
                    item = payload[i * width:(i + 1) * width]
                    if address + i >= len(table) or len(item) < width:
                        code = 0x05
                        break
                    table[address + i][1] = (item[-2] << 8) | item[-1]
            else:
                memory = self.memory.get(area)
                if memory is None:
                    code = 0x0A
                elif kind == 0x03:
                    byte, bit = divmod(address, 8)
                    if byte >= len(memory):
                        code = 0x05
                    elif payload[0] & 1:
                        memory[byte] |= 1 << bit
                    else:
                        memory[byte] &= ~(1 << bit) & 0xFF
                else:
                    start, n = address // 8, bits // 8
                    if start + n > len(memory) or n > len(payload):
                        code = 0x05
                    else:
                        memory[start:start + n] = payload[:n]
            return self.answer(ref, bytearray([0x05, 0x01]), bytearray([code]))
        return None

    def deliver(self, body):
        # body from DA on: 13-14 error class and code, 17 return code, 18
        # transport size, 19-20 data length, data from 21.
        if self.take('errclass'):
            body[13] = 0x85
        if self.take('datalen') and len(body) > 21 and body[17] == 0xFF:
            # One byte of data less than asked, the length fields to match.
            del body[-1]
            unit = 8 if body[18] in (3, 4, 5) else 1
            length = ((body[19] << 8) | body[20]) - unit
            body[19:21] = length.to_bytes(2, 'big')
            body[11:13] = (len(body) - 17).to_bytes(2, 'big')
        out = bytearray(self.telegram(body))
        if self.take('badfcs'):
            out[-2] ^= 0x5A
        if self.take('stray'):
            out = bytearray(b'\x16\x68\x01\x02\xE5\x10') + out
        return bytes(out)

    # ---- line
    def handle(self):
        while self.buffer:
            b = self.buffer
            if b[0] == 0x68:
                if len(b) < 4:
                    return
                le = b[1]
                if b[2] != le or b[3] != 0x68:
                    del b[0]
                    continue
                if len(b) < le + 6:
                    return
                t = bytes(b[:le + 6])
                del b[:le + 6]
                if t[-1] != 0x16 or self.fcs(t[4:-2]) != t[-2] or t[4] != self.station:
                    continue
                self.jobs += 1
                body = self.job(t)
                if self.take('noack'):
                    continue
                os.write(self.fd, b'\xE5')
                self.pending = None if (body is None or self.take('silence')) else body
            elif b[0] == 0x10:
                if len(b) < 6:
                    return
                t = bytes(b[:6])
                del b[:6]
                if t[5] != 0x16 or t[1] != self.station or self.fcs(t[1:4]) != t[4]:
                    continue
                self.polls.append(t[3])
                if self.take('e5polls') or self.pending is None:
                    os.write(self.fd, b'\xE5')
                    continue
                os.write(self.fd, self.deliver(self.pending))
                self.pending = None
            else:
                del b[0]

    def command(self, line):
        words = line.split()
        if not words:
            return 'error empty'
        verb = words[0]
        if verb == 'quit':
            sys.exit(0)
        if verb == 'polls':
            return 'ok ' + ' '.join('%02X' % fc for fc in self.polls)
        if verb == 'jobs':
            return 'ok %d' % self.jobs
        if verb == 'fault':
            self.faults[words[1]] = int(words[2]) if len(words) > 2 else 1
            return 'ok'
        area, start = words[1], int(words[2])
        if area in ('T', 'C'):
            table = self.timers if area == 'T' else self.counters
            if verb == 'get':
                return 'ok ' + ''.join('%04x' % table[i][1] for i in range(start, start + int(words[3])))
            data = bytes.fromhex(words[3])
            if verb == 'set':
                for i in range(len(data) // 2):
                    table[start + i][1] = (data[2 * i] << 8) | data[2 * i + 1]
            elif verb == 'bits':
                for i, bit in enumerate(data):
                    table[start + i][0] = bit
            return 'ok'
        memory = self.memory[AREAS[area]]
        if verb == 'get':
            return 'ok ' + memory[start:start + int(words[3])].hex()
        if verb == 'set':
            data = bytes.fromhex(words[3])
            memory[start:start + len(data)] = data
            return 'ok'
        return 'error verb'

    def run(self):
        serve_line(self)


if __name__ == '__main__':
    Double(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 2).run()
