#!/usr/bin/python3
"""An Omron controller for the tests: FINS commands (read 0101, write 0102,
multiple-item read 0104, operating mode 0401, force set/reset 2301) over UDP
and TCP (with the node-address handshake) on 127.0.0.1, or on a serial line
as Host Link FINS frames and Host Link C-mode commands (RD/WD, RH/WH, RR/WR,
RL/WL, RJ/WJ, RC/WC). One memory for every FINS area code: words per code,
the bit codes write bits of their word areas, the timer and counter flags
(code 0x09) as bits with their forced state, EM banks 0xA0-0xAC.

    omron_test_double.py net [PORT]        UDP and TCP on the same port ("ready PORT")
    omron_test_double.py serial TTY UNIT   Host Link on TTY ("ready")
    omron_test_double.py ntlink TTY MS CODE...
                                           an NT Link master on TTY: polls the unit codes
                                           (hex, e.g. D2 FA) in turn, one every MS ms ("ready");
                                           NT Link addresses are words of CODE 0

Commands on standard input, each answered by one line ("ok ..." or "error ..."):
    get CODE WORD COUNT      words, hex, 4 digits each (CODE hex, e.g. 82)
    set CODE WORD HEX        words, 4 hex digits each
    flag INDEX               "ok V F": flag value and forced (timer flags 0..; counter flags 32768..)
    mode                     the last operating mode bytes written, hex
    fault NAME [N]           the next N answers: endcode (0x1103), unlisted (0x0F0F), flags (0x0040),
                             badfcs, unit, sid, command, short, split (TCP: two
                             pieces; serial: bursts of 40 bytes), silence;
                             NT Link: badsum, silence, nextcode, stray, refuse, nopoll (polls left out)
    node N                   the client node the TCP handshake assigns (default 0x22)
    requests / log / quit
"""
import os
import select
import socket
import sys
import termios
import time

from line_double import FaultCounts, open_raw_line

BIT_CODES = {0x30: 0xB0, 0x31: 0xB1, 0x32: 0xB2, 0x02: 0x82, 0x33: 0xB3}
WORD_CODES = {0xB0, 0xB1, 0xB2, 0x82, 0xB3, 0x89} | set(range(0xA0, 0xAD))
LETTERS = {'R': 0xB0, 'H': 0xB2, 'L': 0x1B0, 'J': 0xB3, 'C': 0x89, 'D': 0x82}


class Double(FaultCounts):
    def __init__(self):
        self.words = {}
        self.flags = {}
        self.forced = {}
        self.mode = b''
        self.faults = {}
        self.log = []
        self.node = 0x22

    def word(self, code, index):
        return self.words.get((code, index & 0xFFFF), 0)

    def put(self, code, index, value):
        self.words[(code, index & 0xFFFF)] = value & 0xFFFF

    def fins(self, body):
        """Command and parameters -> (end code, data)."""
        command = body[0] << 8 | body[1]
        p = body[2:]
        if command == 0x0101:
            code, word, bit, count = p[0], p[1] << 8 | p[2], p[3], p[4] << 8 | p[5]
            if code == 0x09:
                return 0, bytes(self.flags.get(word + i, 0) for i in range(count))
            if code not in WORD_CODES:
                return 0x1101, b''
            return 0, b''.join(self.word(code, word + i).to_bytes(2, 'big') for i in range(count))
        if command == 0x0102:
            code, word, bit, count = p[0], p[1] << 8 | p[2], p[3], p[4] << 8 | p[5]
            data = p[6:]
            if code in BIT_CODES:
                for i in range(count):
                    w, b = BIT_CODES[code], bit + i
                    value = self.word(w, word + b // 16)
                    mask = 1 << (b % 16)
                    self.put(w, word + b // 16, value | mask if data[i] else value & ~mask)
                return 0, b''
            if code not in WORD_CODES or len(data) < 2 * count:
                return 0x1101, b''
            for i in range(count):
                self.put(code, word + i, data[2 * i] << 8 | data[2 * i + 1])
            return 0, b''
        if command == 0x0104:
            out = b''
            for i in range(0, len(p) - 3, 4):
                code, word = p[i], p[i + 1] << 8 | p[i + 2]
                out += bytes([code]) + self.word(code, word).to_bytes(2, 'big')
            return 0, out
        if command == 0x0401:
            self.mode = bytes(p[2:])
            return 0, b''
        if command == 0x2301:
            count = p[0] << 8 | p[1]
            spec = p[2] << 8 | p[3]
            word = p[5] << 8 | p[6]
            for i in range(count):
                self.flags[word + i] = 1 if spec == 1 else 0
                self.forced[word + i] = 1
            return 0, b''
        return 0x0401, b''

    def fins_answer(self, frame):
        """A FINS frame (header, command, parameters) -> the answer frame."""
        self.log.append(frame.hex())
        end, data = self.fins(frame[10:])
        if self.take('endcode'):
            end, data = 0x1103, b''
        elif self.take('unlisted'):
            end, data = 0x0F0F, b''
        elif self.take('flags'):
            end = 0x0040
        sid = frame[9] ^ (1 if self.take('sid') else 0)
        command = bytes([frame[10], frame[11] ^ (0x10 if self.take('command') else 0)])
        header = bytes([0xC0, 0, 2, 0, frame[7], frame[8], 0, frame[4], 0, sid])
        answer = header + command + end.to_bytes(2, 'big') + data
        if self.take('short'):
            answer = answer[:-1]
        return answer

    def command(self, line):
        words = line.split()
        verb = words[0] if words else ''
        if verb == 'quit':
            sys.exit(0)
        if verb == 'requests':
            return 'ok %d' % len(self.log)
        if verb == 'log':
            return 'ok ' + ' '.join(self.log)
        if verb == 'mode':
            return 'ok ' + self.mode.hex()
        if verb == 'node':
            self.node = int(words[1], 0)
            return 'ok'
        if verb == 'fault':
            self.faults[words[1]] = int(words[2]) if len(words) > 2 else 1
            return 'ok'
        if verb == 'flag':
            i = int(words[1])
            return 'ok %d %d' % (self.flags.get(i, 0), self.forced.get(i, 0))
        code, start = int(words[1], 16), int(words[2])
        if verb == 'get':
            return 'ok ' + ''.join('%04x' % self.word(code, start + i) for i in range(int(words[3])))
        if verb == 'set':
            data = words[3]
            for i in range(len(data) // 4):
                self.put(code, start + i, int(data[4 * i:4 * i + 4], 16))
            return 'ok'
        return 'error verb'

    def stdin_line(self):
        line = sys.stdin.readline()
        if not line:
            sys.exit(0)
        try:
            print(self.command(line), flush=True)
        except (KeyError, IndexError, ValueError) as e:
            print('error %s' % e, flush=True)


class NetDouble(Double):
    def __init__(self, port):
        super().__init__()
        # A free UDP port may be taken for TCP by another run: with port 0,
        # try other free ports until one is free for both.
        for attempt in range(50):
            self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.udp.bind(('127.0.0.1', port))
            chosen = self.udp.getsockname()[1]
            self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                self.server.bind(('127.0.0.1', chosen))
                break
            except OSError:
                self.udp.close()
                self.server.close()
                if port != 0 or attempt == 49:
                    raise
        self.server.listen(4)
        self.clients = {}

    def tcp_frames(self, sock):
        b = self.clients[sock]
        while len(b) >= 16:
            if b[:4] != b'FINS':
                del b[:]
                return
            n = int.from_bytes(b[4:8], 'big') + 8
            if len(b) < n:
                return
            frame = bytes(b[:n])
            del b[:n]
            command = int.from_bytes(frame[8:12], 'big')
            if command == 0:
                body = self.node.to_bytes(4, 'big') + (1).to_bytes(4, 'big')
                sock.sendall(b'FINS' + (len(body) + 8).to_bytes(4, 'big') + (1).to_bytes(4, 'big') + bytes(4) + body)
                continue
            if self.take('silence'):
                continue
            body = self.fins_answer(frame[16:])
            answer = b'FINS' + (len(body) + 8).to_bytes(4, 'big') + (2).to_bytes(4, 'big') + bytes(4) + body
            if self.take('split'):
                sock.sendall(answer[:5])
                time.sleep(0.05)
                answer = answer[5:]
            sock.sendall(answer)

    def run(self):
        print('ready %d' % self.udp.getsockname()[1], flush=True)
        while True:
            ready, _, _ = select.select([self.udp, self.server, sys.stdin] + list(self.clients), [], [])
            for sock in ready:
                if sock is sys.stdin:
                    self.stdin_line()
                elif sock is self.udp:
                    frame, peer = self.udp.recvfrom(65536)
                    if len(frame) >= 12 and not self.take('silence'):
                        self.udp.sendto(self.fins_answer(frame), peer)
                elif sock is self.server:
                    client, _ = self.server.accept()
                    self.clients[client] = bytearray()
                else:
                    try:
                        data = sock.recv(65536)
                    except OSError:
                        data = b''
                    if not data:
                        sock.close()
                        del self.clients[sock]
                        continue
                    self.clients[sock] += data
                    self.tcp_frames(sock)


def fcs(text):
    x = 0
    for c in text:
        x ^= c
    return text + b'%02X*\r' % x


class SerialDouble(Double):
    def __init__(self, path, unit):
        super().__init__()
        self.fd = open_raw_line(path)
        self.unit = b'%02d' % unit
        self.buffer = b''

    def answer(self, frame):
        if len(frame) < 9 or frame[:1] != b'@' or fcs(frame[:-4]) != frame:
            return None
        unit = frame[1:3]
        if unit != self.unit:
            return None
        if self.take('unit'):
            unit = b'%02d' % ((int(unit) + 1) % 100)
        if frame[3:5] == b'FA':
            body = self.fins_answer(bytes.fromhex(frame[6:-4].decode()))
            text = b'@' + unit + b'FA00' + body.hex().upper().encode()
        else:
            self.log.append(frame.decode())
            op, code, address = frame[3:4], LETTERS.get(chr(frame[4])), int(frame[5:9])
            if code is None:
                return fcs(b'@' + unit + frame[3:5] + b'04')
            end = b'15' if self.take('endcode') else b'00'
            data = b''
            if op == b'R' and end == b'00':
                data = b''.join(b'%04X' % self.word(code, address + i) for i in range(int(frame[9:13])))
            elif op == b'W' and end == b'00':
                words = frame[9:-4]
                for i in range(len(words) // 4):
                    self.put(code, address + i, int(words[4 * i:4 * i + 4], 16))
            text = b'@' + unit + frame[3:5] + end + data
        answer = fcs(text)
        if self.take('badfcs'):
            answer = answer[:-4] + (b'00' if answer[-4:-2] != b'00' else b'11') + answer[-2:]
        if self.take('short'):
            answer = answer[:-6] + answer[-4:]
        return answer

    def run(self):
        print('ready', flush=True)
        while True:
            ready, _, _ = select.select([self.fd, sys.stdin], [], [])
            if sys.stdin in ready:
                self.stdin_line()
            if self.fd in ready:
                self.buffer += os.read(self.fd, 4096)
                while b'\r' in self.buffer:
                    frame, self.buffer = self.buffer.split(b'\r', 1)
                    answer = self.answer(frame + b'\r')
                    if answer is not None and not self.take('silence'):
                        self.deliver(answer)

    def deliver(self, answer):
        # 'split': a slow line, the answer in bursts of 40 bytes 30 ms apart
        step = 40 if self.take('split') else len(answer)
        for at in range(0, len(answer), step):
            if at:
                time.sleep(0.03)
            os.write(self.fd, answer[at:at + step])


def nt_frame(code, data=b''):
    body = bytes([code]) + (len(data) + 2).to_bytes(2, 'big') + data
    return body + (sum(body) & 0xFFFF).to_bytes(2, 'big')


class NtlinkMaster(Double):
    """The controller's side of NT Link: polls each unit code, answers 0xE0
    and the connect request, then one request a turn (C0, C1, C3, C4, C5)."""

    def __init__(self, path, period, codes):
        super().__init__()
        self.fd = open_raw_line(path, speed=None)
        self.period = period / 1000.0
        self.codes = codes
        self.lists = {}
        self.buffer = b''

    def word(self, code, index):
        return self.words.get((code, index), 0)

    def put(self, code, index, value):
        self.words[(code, index)] = value & 0xFFFF

    def drop_pending(self):
        # What came after the last turn's wait is dropped; but a 0xE0 that
        # came late to an unanswered poll (a busy panel may miss the 30 ms)
        # still counts as the poll answered.
        late = b''
        while select.select([self.fd], [], [], 0)[0]:
            chunk = os.read(self.fd, 4096)
            if not chunk:
                break
            late += chunk
        if getattr(self, 'unanswered', False) and late[:1] == b'\xe0':
            self.log.append('e0')
        self.unanswered = False

    def read_bytes(self, n, timeout):
        end = time.monotonic() + timeout
        while len(self.buffer) < n:
            left = end - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                self.buffer += os.read(self.fd, 4096)
        got, self.buffer = self.buffer[:n], self.buffer[n:]
        return got

    def answer(self, poll, frame):
        c = frame[0]
        data = frame[3:-2]
        if (sum(frame[:-2]) & 0xFFFF).to_bytes(2, 'big') != frame[-2:]:
            self.log.append('badrequest')
            return None
        self.log.append('%02x' % c)
        if c == 0xC0:
            self.lists[poll] = [int.from_bytes(data[i:i + 3], 'big') for i in range(0, len(data) - 2, 3)]
            return nt_frame(0x40)
        if c == 0xC1:
            if poll not in self.lists:
                return None
            return nt_frame(0x41, b''.join(self.word(0, a).to_bytes(2, 'big') for a in self.lists[poll]))
        address = int.from_bytes(data[:3], 'big')
        if c == 0xC3:
            return nt_frame(0x43, b''.join(self.word(0, address + i).to_bytes(2, 'big') for i in range(data[3] // 2)))
        if c == 0xC4:
            mask = 1 << data[4]
            value = self.word(0, address)
            self.put(0, address, value | mask if data[3] & 0x80 else value & ~mask)
            return nt_frame(0x44)
        if c == 0xC5:
            if self.take('refuse'):
                return nt_frame(0xC7)
            for i in range(0, len(data) - 3, 2):
                self.put(0, address + i // 2, int.from_bytes(data[3 + i:5 + i], 'big'))
            return nt_frame(0x45)
        return None

    def turn(self, poll):
        if self.take('stray'):
            # Another unit's exchange, whose first data byte is this unit's poll code.
            os.write(self.fd, nt_frame(0x43, bytes([poll, 0])))
        os.write(self.fd, bytes([poll]))
        first = self.read_bytes(1, 0.03)
        self.unanswered = not first
        if not first:
            return
        b = first[0]
        if b == 0xE0:
            self.log.append('e0')
            return
        if b == 0xC2:
            rest = self.read_bytes(4, 0.05)
            if rest == bytes([0x03, 0x00, 0x00, 0xC5]):
                self.log.append('connect')
                os.write(self.fd, bytes([0x42, 0x05, 0x30, 0x50, 0x00, 0x00, 0xC7]))
            return
        head = self.read_bytes(2, 0.05)
        if len(head) < 2:
            return
        frame = first + head + self.read_bytes(int.from_bytes(head, 'big'), 0.05)
        if self.take('nextcode'):
            os.write(self.fd, bytes([poll + 2 if poll < 0xD8 else 0xFC]))
            return
        reply = self.answer(poll, frame)
        if reply is None or self.take('silence'):
            return
        if self.take('badsum'):
            reply = reply[:-1] + bytes([reply[-1] ^ 1])
        os.write(self.fd, reply)

    def run(self):
        print('ready', flush=True)
        i = 0
        due = time.monotonic()
        while True:
            # Polls keep their period however busy standard input is.
            ready, _, _ = select.select([sys.stdin], [], [], max(due - time.monotonic(), 0))
            if sys.stdin in ready:
                self.stdin_line()
            if time.monotonic() < due:
                continue
            due = time.monotonic() + self.period
            self.buffer = b''
            self.drop_pending()
            if self.take('nopoll'):
                continue
            self.turn(self.codes[i % len(self.codes)])
            i += 1


if __name__ == '__main__':
    if sys.argv[1] == 'ntlink':
        NtlinkMaster(sys.argv[2], int(sys.argv[3]), [int(c, 16) for c in sys.argv[4:]]).run()
    elif sys.argv[1] == 'net':
        NetDouble(int(sys.argv[2]) if len(sys.argv) > 2 else 0).run()
    else:
        SerialDouble(sys.argv[2], int(sys.argv[3])).run()
