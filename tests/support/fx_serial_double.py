#!/usr/bin/python3
"""A PLC on a serial programming port, for the tests: the maker's G1M, G2M
and G3M (monitor protocol) and Mitsubishi FX1N, FX2N, FX3U (STX frames with a
two-digit sum) and FX5U (MC protocol 4C frames, format 1, "F9"), written from
the frame tables of the panel's drivers.

    fx_serial_double.py TTY MODEL [STATION]      MODEL: g1m g2m g3m fx1n fx2n fx3u fx5u

Memory is kept as the wire addresses it: one byte image (word areas at their
byte address, bit areas as bit images) plus the variant image of "E06"/"E16";
a force sets or clears the bit its bit number stands for through the model's
rows. The FX5U keeps 16-bit words per device code (bit devices packed 16 a
word). Prints "ready" once the line is open. Commands on standard input, each
answered by one line ("ok ..." or "error ..."):
    get ADDR COUNT            COUNT bytes at byte address ADDR (hex out)
    set ADDR HEX              bytes at ADDR
    vget/vset ...             the same on the variant image
    wget DEV START COUNT      FX5U: COUNT words of device DEV ("D*", "M*", ...)
    wset DEV START HEX        FX5U: words, each 4 hex digits most significant first
    fault NAME [N]            the next N answers: nak, badsum, short, stray,
                              silence, station
    mute / unmute             no answer at all until unmuted
    requests                  number of requests taken
    enq                       number of lone ENQ bytes taken
    quit
"""
import os
import sys

from line_double import FaultCounts, open_raw_line, serve_line

STX, ETX, ENQ, ACK, NAK = 0x02, 0x03, 0x05, 0x06, 0x15

# Write rows (first bit number, elements) and read rows (first byte of the bit image) of the bit areas.
BIT_ROWS = {
    'g1m': [(384, 3072, 256), (576, 4608, 256), (640, 5120, 1000), (0, 0, 3072), (448, 3584, 256),
            (512, 4096, 256), (480, 3840, 256)],
    'g3m': [(35776, 24064, 256), (36000, 25856, 256), (36064, 26368, 4096), (34816, 16384, 7680),
            (35840, 24576, 512), (35936, 25344, 512), (35904, 25088, 256), (36608, 30720, 1024)],
    'fx1n': [(160, 1280, 256), (128, 8192, 256), (640, 0, 4096), (256, 2048, 8000), (1256, 3584, 2000),
             (192, 1536, 256), (448, 3584, 256)],
    'fx2n': [(384, 3072, 256), (576, 4608, 256), (640, 5120, 4096), (0, 0, 8000), (448, 3584, 2000),
             (512, 4096, 256), (480, 3840, 256)],
    'fx3u': [(384, 3072, 501), (576, 4608, 501), (36064, 26368, 4096), (34816, 16384, 8000),
             (35840, 24576, 2000), (512, 4096, 512), (480, 3840, 256)],
}
BIT_ROWS['g2m'] = BIT_ROWS['g1m']

FX5U_BIT_DEVICES = {'Y*', 'X*', 'M*', 'L*', 'F*', 'B*', 'SB', 'S*', 'SM', 'TS', 'TC', 'SS', 'SC', 'CS', 'CC',
                    'LS', 'LC'}
FX5U_DEVICES = FX5U_BIT_DEVICES | {'D*', 'SD', 'R*', 'W*', 'SW', 'CN', 'LN', 'SN', 'TN', 'Z*', 'LZ'}
FX5U_RADIX = {'Y*': 8, 'X*': 8, 'B*': 16, 'SB': 16, 'W*': 16, 'SW': 16}


def sum_text(data):
    return b'%02X' % (sum(data) & 0xFF)


class Double(FaultCounts):
    def __init__(self, path, model, station):
        self.fd = open_raw_line(path)
        self.model = model
        self.station = station
        self.memory = bytearray(65536)
        self.variant = bytearray(65536)
        self.words = {}
        self.faults = {}
        self.muted = False
        self.requests = 0
        self.enqs = 0
        self.buffer = bytearray()

    # ---- answers
    def send(self, data):
        if self.muted or self.take('silence'):
            return
        data = bytearray(data)
        if self.take('nak'):
            data = bytearray([NAK]) if self.model != 'fx5u' else bytearray([NAK]) + self.echo() + b'7140'
        elif self.take('badsum') and len(data) > 3:
            data[-1] = ord('0') if data[-1] != ord('0') else ord('1')
        elif self.take('short') and len(data) > 3:
            data = data[:len(data) // 2]
        if self.take('stray'):
            data = bytearray(b'\x00\x17') + data
        os.write(self.fd, bytes(data))

    def framed(self, text):
        return bytes([STX]) + text + bytes([ETX]) + sum_text(text + bytes([ETX]))

    # ---- byte image
    def force(self, number, on):
        for read, write, count in BIT_ROWS[self.model]:
            if write <= number < write + count:
                index = number - write
                byte, bit = read + index // 8, index % 8
                if on:
                    self.memory[byte] |= 1 << bit
                else:
                    self.memory[byte] &= ~(1 << bit) & 0xFF
                return True
        return False

    def monitor(self, text):
        """A frame between STX and ETX; the answer bytes or None."""
        variant_ok = self.model in ('g3m', 'fx2n', 'fx3u', 'fx1n')
        fx1n = self.model == 'fx1n'
        try:
            if text[:3] in (b'E00', b'E06') or (fx1n and text[:1] == b'0'):
                offset = 3 if text[:1] == b'E' else 1
                address = int(text[offset:offset + 4], 16)
                count = int(text[offset + 4:offset + 6], 16)
                image = self.variant if text[:3] == b'E06' and variant_ok and not fx1n else self.memory
                return self.framed(image[address:address + count].hex().upper().encode())
            if text[:3] in (b'E10', b'E16') or (fx1n and text[:1] == b'1'):
                offset = 3 if text[:1] == b'E' else 1
                address = int(text[offset:offset + 4], 16)
                count = int(text[offset + 4:offset + 6], 16)
                data = bytes.fromhex(text[offset + 6:].decode())
                if len(data) != count:
                    return bytes([NAK])
                image = self.variant if text[:3] == b'E16' else self.memory
                image[address:address + count] = data
                return bytes([ACK])
            if text[:2] in (b'E7', b'E8') or (fx1n and text[:1] in (b'7', b'8')):
                offset = 2 if text[:1] == b'E' else 1
                raw = int(text[offset:offset + 4], 16)
                number = ((raw & 0xFF) << 8) | (raw >> 8)
                on = text[offset - 1:offset] == b'7'
                return bytes([ACK]) if self.force(number, on) else bytes([NAK])
        except ValueError:
            return bytes([NAK])
        return bytes([NAK])

    # ---- FX5U
    def device(self, code):
        return self.words.setdefault(code, [0] * 65536)

    def echo(self, station=None):
        station = self.station if station is None else station
        if self.take('station'):
            station = (station + 1) & 0xFF
        return b'F9%02X00FF00' % station

    def fx5u(self, text):
        command, sub = text[10:14], text[14:18]
        if command in (b'0403', b'1402'):
            points = int(text[18:22], 16) & 0xFF
            code, start = text[22:24].decode(), int(text[24:30])
            data = text[30:]
            if code not in ('LN', 'LZ'):
                return bytes([NAK]) + self.echo() + b'C059'
            words = self.device(code)
            if command == b'0403':
                out = b''.join(b'%04X%04X' % (words[2 * (start + i) + 1], words[2 * (start + i)])
                               for i in range(points))
                return bytes([STX]) + self.finish(self.echo() + out)
            for i in range(points):
                value = int(data[8 * i:8 * i + 8], 16)
                words[2 * (start + i)] = value & 0xFFFF
                words[2 * (start + i) + 1] = value >> 16
            return bytes([ACK]) + self.echo()
        code = text[18:20].decode()
        if code not in FX5U_DEVICES:
            return bytes([NAK]) + self.echo() + b'C05C'
        start = int(text[20:26], FX5U_RADIX.get(code, 10))
        points = int(text[26:30], 16)
        words = self.device(code)
        if command == b'0401' and sub == b'0000':
            if code in FX5U_BIT_DEVICES:
                start //= 16
            out = b''.join(b'%04X' % words[start + i] for i in range(points))
            return bytes([STX]) + self.finish(self.echo() + out)
        if command == b'1401' and sub == b'0001':
            for i in range(points):
                index = start + i
                if text[30 + i:31 + i] == b'1':
                    words[index // 16] |= 1 << (index % 16)
                else:
                    words[index // 16] &= ~(1 << (index % 16)) & 0xFFFF
            return bytes([ACK]) + self.echo()
        if command == b'1401' and sub == b'0000':
            for i in range(points):
                words[start + i] = int(text[30 + 4 * i:34 + 4 * i], 16)
            return bytes([ACK]) + self.echo()
        return bytes([NAK]) + self.echo() + b'C059'

    def finish(self, text):
        text = text + bytes([ETX])
        return text + sum_text(text)

    # ---- line
    def frame_length(self, b):
        """Length of the FX5U request at the start of b, or 0 while incomplete."""
        if len(b) < 31:
            return 0
        command, sub = b[11:15], b[15:19]
        if command == b'1401':
            points = int(b[27:31], 16)
            return 33 + (points if sub == b'0001' else 4 * points)
        if command == b'1402':
            return 33 + 8 * (int(b[19:23], 16) & 0xFF)
        return 33

    def handle(self):
        b = self.buffer
        while b:
            if b[0] == ENQ and self.model == 'fx5u':
                if len(b) < 3:
                    return
                if b[1:3] != b'F9':
                    del b[0]
                    self.enqs += 1
                    continue
                n = self.frame_length(b)
                if n == 0 or len(b) < n:
                    return
                frame = bytes(b[:n])
                del b[:n]
                text = frame[1:-2]
                if sum_text(text) != frame[-2:]:
                    self.send(bytes([NAK]) + self.echo() + b'7140')
                    continue
                if int(text[2:4], 16) != self.station:
                    continue
                self.requests += 1
                self.send(self.fx5u(text))
            elif b[0] == ENQ:
                del b[0]
                self.enqs += 1
                if not self.muted:
                    os.write(self.fd, bytes([ACK]))
            elif b[0] == STX:
                end = b.find(bytes([ETX]))
                if end < 0 or len(b) < end + 3:
                    return
                frame = bytes(b[:end + 3])
                del b[:end + 3]
                if sum_text(frame[1:end + 1]) != frame[end + 1:end + 3]:
                    self.send(bytes([NAK]))
                    continue
                self.requests += 1
                self.send(self.monitor(frame[1:end]))
            else:
                del b[0]

    def command(self, line):
        words = line.split()
        if not words:
            return 'error empty'
        verb = words[0]
        if verb == 'quit':
            sys.exit(0)
        if verb in ('mute', 'unmute'):
            self.muted = verb == 'mute'
            return 'ok'
        if verb == 'requests':
            return 'ok %d' % self.requests
        if verb == 'enq':
            return 'ok %d' % self.enqs
        if verb == 'fault':
            self.faults[words[1]] = int(words[2]) if len(words) > 2 else 1
            return 'ok'
        if verb in ('wget', 'wset'):
            words_of = self.device(words[1])
            start = int(words[2])
            if verb == 'wget':
                return 'ok ' + ''.join('%04x' % words_of[start + i] for i in range(int(words[3])))
            data = words[3]
            for i in range(len(data) // 4):
                words_of[start + i] = int(data[4 * i:4 * i + 4], 16)
            return 'ok'
        image = self.variant if verb[0] == 'v' else self.memory
        start = int(words[1])
        if verb.endswith('get'):
            return 'ok ' + image[start:start + int(words[2])].hex()
        if verb.endswith('set'):
            data = bytes.fromhex(words[2])
            image[start:start + len(data)] = data
            return 'ok'
        return 'error verb'

    def run(self):
        serve_line(self)


if __name__ == '__main__':
    Double(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0).run()
