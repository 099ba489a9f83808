#!/usr/bin/python3
"""A Mitsubishi controller on TCP, for the tests: MC protocol 3E and 4E
frames in binary and ASCII codes (batch read 0401 and write 1401, word and
bit units; random read 0403 and write 1402 of the FX5U's LN and LZ) and 1E
binary frames, written from the frame tables of the panel's drivers. A 4E
frame is a 3E frame behind a serial number, which its answer repeats. Every 3E
device of the MELSEC-Q/L and FX5U tables is kept, 16-bit words per device
(bit devices packed 16 a word).

    mc_test_double.py [PORT]       (0 or nothing: a free port)

Listens on 127.0.0.1 and prints "ready PORT". Refusals carry end codes:
0xC05C for a device it does not know, 0xC059 for a command or subcommand,
0xC056 for a range beyond the device. Commands on standard input, each
answered by one line ("ok ..." or "error ..."):
    get DEV START COUNT       COUNT words of DEV ("D", "M", "LN", ...), hex, 4 digits each
    set DEV START HEX         words, each 4 hex digits most significant first
    fault NAME [N]            the next N answers: endcode (0xC051), notsupported
                              (0xC05F), short, split, silence, badlength, route
    mute / unmute             answer nothing and drop the links until unmuted
    requests                  number of requests taken
    log                       the requests taken, hex, separated by blanks
    quit
"""
import select
import socket
import sys
import time

from line_double import FaultCounts

BINARY = {
    0x9C: 'X', 0x9D: 'Y', 0x90: 'M', 0x92: 'L', 0x93: 'F', 0x94: 'V', 0xA0: 'B', 0xA8: 'D', 0xB4: 'W',
    0xCC: 'Z', 0xAF: 'R', 0xB0: 'ZR', 0xC1: 'TS', 0xC0: 'TC', 0xC2: 'TN', 0xC7: 'SS', 0xC6: 'SC', 0xC8: 'SN',
    0xC4: 'CS', 0xC3: 'CC', 0xC5: 'CN', 0x91: 'SM', 0xA9: 'SD', 0xA1: 'SB', 0xB5: 'SW', 0x98: 'S', 0xA2: 'DX',
    0xA3: 'DY', 0x55: 'LS', 0x54: 'LC', 0x56: 'LN', 0x62: 'LZ',
}
ASCII = {(name + '*')[:2]: name for name in BINARY.values()}
HEX_DEVICES = {'X', 'Y', 'B', 'W', 'ZR', 'SB', 'SW', 'DX', 'DY'}
ONE_E = {0x5820: 'X', 0x5920: 'Y', 0x4D20: 'M', 0x4620: 'F', 0x4220: 'B', 0x4420: 'D', 0x5720: 'W',
         0x5220: 'R', 0x5453: 'TS', 0x5443: 'TC', 0x544E: 'TN', 0x4353: 'CS', 0x4343: 'CC', 0x434E: 'CN'}
BIT_DEVICES = {'X', 'Y', 'M', 'L', 'F', 'V', 'B', 'TS', 'TC', 'SS', 'SC', 'CS', 'CC', 'SM', 'SB', 'S', 'DX', 'DY',
               'LS', 'LC'}
SIZE = 1 << 20


class Refused(Exception):
    def __init__(self, code):
        super().__init__(code)
        self.code = code


class Double(FaultCounts):
    def __init__(self, port):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(('127.0.0.1', port))
        self.server.listen(8)
        self.clients = {}
        self.memory = {}
        self.faults = {}
        self.muted = False
        self.log = []

    def words(self, name):
        return self.memory.setdefault(name, bytearray(2 * SIZE))

    def read_words(self, name, start, count):
        if start + count > SIZE:
            raise Refused(0xC056)
        image = self.words(name)
        return [image[2 * i] | (image[2 * i + 1] << 8) for i in range(start, start + count)]

    def write_words(self, name, start, values):
        if start + len(values) > SIZE:
            raise Refused(0xC056)
        image = self.words(name)
        for i, v in enumerate(values):
            image[2 * (start + i)] = v & 0xFF
            image[2 * (start + i) + 1] = (v >> 8) & 0xFF

    def bit(self, name, index, value=None):
        word = self.read_words(name, index // 16, 1)[0]
        if value is None:
            return (word >> (index % 16)) & 1
        word = word | (1 << (index % 16)) if value else word & ~(1 << (index % 16))
        self.write_words(name, index // 16, [word & 0xFFFF])
        return value

    # ---- one request: (command, subcommand, device, start, points, payload) to (words or bits out)
    def serve(self, command, sub, name, start, points, data, text):
        bits = sub in (0x0001, 0x0003)
        if not bits and name in BIT_DEVICES:
            # Bit devices in word units: the start is a point number on a word boundary.
            start //= 16
        if command == 0x0401 and sub in (0x0000, 0x0001):
            if bits:
                return 'bits', [self.bit(name, start + i) for i in range(points)]
            if name in ('LN', 'LZ'):
                raise Refused(0xC059)
            return 'words', self.read_words(name, start, points)
        if command == 0x1401 and sub in (0x0000, 0x0001):
            if bits:
                for i in range(points):
                    self.bit(name, start + i, data[i])
            else:
                self.write_words(name, start, data[:points])
            return 'none', None
        raise Refused(0xC059)

    def device(self, name):
        if name is None:
            raise Refused(0xC05C)
        return name

    def binary3e(self, frame):
        command, sub = frame[11] | (frame[12] << 8), frame[13] | (frame[14] << 8)
        if command in (0x0403, 0x1402):
            # FX5U random access of one double word: word points 0, double-word points n.
            n = frame[16]
            start = frame[17] | (frame[18] << 8) | (frame[19] << 16)
            name = self.device(BINARY.get(frame[20]))
            if command == 0x0403:
                values = self.read_words(name, 2 * start, 2 * n)
                return b''.join(v.to_bytes(2, 'little') for v in values)
            payload = frame[21:21 + 4 * n]
            self.write_words(name, 2 * start, [payload[2 * i] | (payload[2 * i + 1] << 8) for i in range(2 * n)])
            return b''
        start = frame[15] | (frame[16] << 8) | (frame[17] << 16)
        name = self.device(BINARY.get(frame[18]))
        points = frame[19] | (frame[20] << 8)
        payload = frame[21:]
        if sub == 0x0001:
            data = [(payload[i // 2] >> (4 if i % 2 == 0 else 0)) & 1 for i in range(min(points, 2 * len(payload)))]
        else:
            data = [payload[2 * i] | (payload[2 * i + 1] << 8) for i in range(len(payload) // 2)]
        kind, out = self.serve(command, sub, name, start, points, data, False)
        if kind == 'words':
            return b''.join(v.to_bytes(2, 'little') for v in out)
        if kind == 'bits':
            out = out + [0] * (len(out) % 2)
            return bytes((out[i] << 4) | out[i + 1] for i in range(0, len(out), 2))
        return b''

    def ascii3e(self, text):
        command, sub = int(text[22:26], 16), int(text[26:30], 16)
        if command in (0x0403, 0x1402):
            n = int(text[30:34], 16) & 0xFF
            name = self.device(ASCII.get(text[34:36]))
            start = int(text[36:42])
            if command == 0x0403:
                values = self.read_words(name, 2 * start, 2 * n)
                return ''.join('%04X%04X' % (values[2 * i + 1], values[2 * i]) for i in range(n))
            values = []
            for i in range(n):
                v = int(text[42 + 8 * i:50 + 8 * i], 16)
                values += [v & 0xFFFF, v >> 16]
            self.write_words(name, 2 * start, values)
            return ''
        name = self.device(ASCII.get(text[30:32]))
        radix = 16 if name in HEX_DEVICES else 10
        if name in ('X', 'Y') and text[30:32] in ('X*', 'Y*') and self.octal:
            radix = 8
        start = int(text[32:38], radix)
        points = int(text[38:42], 16)
        payload = text[42:]
        if sub == 0x0001:
            data = [int(c) for c in payload[:points]]
        else:
            data = [int(payload[4 * i:4 * i + 4], 16) for i in range(len(payload) // 4)]
        kind, out = self.serve(command, sub, name, start, points, data, True)
        if kind == 'words':
            return ''.join('%04X' % v for v in out)
        if kind == 'bits':
            return ''.join(str(b) for b in out)
        return ''

    def onee(self, frame):
        command = frame[0]
        start = int.from_bytes(frame[4:8], 'little')
        name = self.device(ONE_E.get(frame[8] | (frame[9] << 8)))
        points = frame[10] or 256
        if command in (0x01, 0x17):
            return bytes([command | 0x80, 0]) + b''.join(
                v.to_bytes(2, 'little') for v in self.read_words(name, start, points))
        if command in (0x03, 0x18):
            payload = frame[12:]
            self.write_words(name, start, [payload[2 * i] | (payload[2 * i + 1] << 8) for i in range(points)])
            return bytes([command | 0x80, 0])
        return bytes([command | 0x80, 0x50])

    # ---- framing
    def binary_answer(self, frame, data, end=0):
        route = frame[2:7]
        if self.take('route'):
            route = bytes([route[0] ^ 1]) + route[1:]
        if end:
            body = end.to_bytes(2, 'little') + frame[2:7] + frame[11:15]
        else:
            body = b'\x00\x00' + data
        length = len(body) + (1 if self.take('badlength') else 0)
        return b'\xD0\x00' + route + length.to_bytes(2, 'little') + body

    def ascii_answer(self, text, data, end=0):
        route = text[4:14]
        if self.take('route'):
            route = '01' + route[2:]
        body = ('%04X' % end + text[4:14] + text[22:30]) if end else '0000' + data
        length = len(body) + (1 if self.take('badlength') else 0)
        return ('D000' + route + '%04X' % length + body).encode()

    def frame_length(self, b):
        """Bytes of the request at the start of b, 0 while incomplete, -1 for none."""
        if b[:2] == b'\x50\x00':
            return 9 + (b[7] | (b[8] << 8)) if len(b) >= 9 else 0
        if b[:4] == b'5000':
            return 18 + int(b[14:18], 16) if len(b) >= 18 else 0
        if b[:2] == b'\x54\x00':
            return 13 + (b[11] | (b[12] << 8)) if len(b) >= 13 else 0
        if b[:4] == b'5400':
            return 26 + int(b[22:26], 16) if len(b) >= 26 else 0
        if b[:1] and b[0] in (0x01, 0x03, 0x17, 0x18):
            if len(b) < 12:
                return 0
            return 12 + (2 * (b[10] or 256) if b[0] in (0x03, 0x18) else 0)
        return -1

    def answer(self, frame):
        self.log.append(frame.hex())
        # 4E: subheader, serial number, two reserved zero bytes, then the 3E
        # frame's body; the answer comes back the same way.
        if frame[:2] == b'\x54\x00':
            return b'\xD4\x00' + frame[2:6] + self.answer3e(b'\x50\x00' + frame[6:])[2:]
        if frame[:4] == b'5400':
            return b'D400' + frame[4:12] + self.answer3e(b'5000' + frame[12:])[4:]
        return self.answer3e(frame)

    def answer3e(self, frame):
        self.octal = False
        if frame[:2] == b'\x50\x00':
            try:
                if self.take('endcode'):
                    raise Refused(0xC051)
                if self.take('notsupported'):
                    raise Refused(0xC05F)
                return self.binary_answer(frame, self.binary3e(frame))
            except (Refused, IndexError, ValueError) as e:
                return self.binary_answer(frame, b'', e.code if isinstance(e, Refused) else 0xC059)
        if frame[:4] == b'5000':
            text = frame.decode('ascii', 'replace')
            # The FX5U writes X and Y in octal: its monitoring timer is 0010.
            self.octal = text[18:22] == '0010'
            try:
                if self.take('endcode'):
                    raise Refused(0xC051)
                if self.take('notsupported'):
                    raise Refused(0xC05F)
                return self.ascii_answer(text, self.ascii3e(text))
            except (Refused, IndexError, ValueError) as e:
                return self.ascii_answer(text, '', e.code if isinstance(e, Refused) else 0xC059)
        try:
            return self.onee(frame)
        except (Refused, IndexError, ValueError):
            return bytes([frame[0] | 0x80, 0x5B, 0x10])

    def deliver(self, sock, data):
        if self.take('silence'):
            return
        if self.take('short'):
            data = data[:len(data) - 1]
        try:
            if self.take('split') and len(data) > 4:
                sock.sendall(data[:4])
                time.sleep(0.05)
                data = data[4:]
            sock.sendall(data)
        except OSError:
            # The panel hung up before the answer was through (it gave up on
            # a late one): the double lives on for its next connection.
            self.clients.pop(sock, bytearray()).clear()
            sock.close()

    def handle(self, sock):
        b = self.clients[sock]
        while b:
            n = self.frame_length(b)
            if n < 0:
                del b[:]
                return
            if n == 0 or len(b) < n:
                return
            frame = bytes(b[:n])
            del b[:n]
            self.deliver(sock, self.answer(frame))

    def command(self, line):
        words = line.split()
        if not words:
            return 'error empty'
        verb = words[0]
        if verb == 'quit':
            sys.exit(0)
        if verb == 'mute':
            self.muted = True
            for sock in list(self.clients):
                sock.close()
            self.clients.clear()
            return 'ok'
        if verb == 'unmute':
            self.muted = False
            return 'ok'
        if verb == 'requests':
            return 'ok %d' % len(self.log)
        if verb == 'log':
            return 'ok ' + ' '.join(self.log)
        if verb == 'fault':
            self.faults[words[1]] = int(words[2]) if len(words) > 2 else 1
            return 'ok'
        name, start = words[1], int(words[2])
        if verb == 'get':
            return 'ok ' + ''.join('%04x' % v for v in self.read_words(name, start, int(words[3])))
        if verb == 'set':
            data = words[3]
            self.write_words(name, start, [int(data[4 * i:4 * i + 4], 16) for i in range(len(data) // 4)])
            return 'ok'
        return 'error verb'

    def run(self):
        print('ready %d' % self.server.getsockname()[1], flush=True)
        while True:
            ready, _, _ = select.select([self.server, sys.stdin] + list(self.clients), [], [])
            for sock in ready:
                if sock is self.server:
                    client, _ = self.server.accept()
                    if self.muted:
                        client.close()
                    else:
                        self.clients[client] = bytearray()
                elif sock is sys.stdin:
                    line = sys.stdin.readline()
                    if not line:
                        return
                    try:
                        print(self.command(line), flush=True)
                    except (KeyError, IndexError, ValueError, Refused) as e:
                        print('error %s' % e, flush=True)
                elif sock in self.clients:
                    try:
                        data = sock.recv(65536)
                    except OSError:
                        data = b''
                    if not data:
                        sock.close()
                        del self.clients[sock]
                        continue
                    if self.muted:
                        continue
                    self.clients[sock] += data
                    self.handle(sock)


if __name__ == '__main__':
    Double(int(sys.argv[1]) if len(sys.argv) > 1 else 0).run()
