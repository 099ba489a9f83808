"""What the doubles of the other makers' controllers share: memory as the
wire addresses it, the serial line, TCP and UDP transports, and the faults
asked for by name. A family module (beside this one) declares the MODELS it
serves and make(model, options) returning a Double; thirdparty_double.py
finds it by scanning this folder."""
import os
import select
import socket
import sys
import time

from line_double import FaultCounts, open_raw_line


class Memory:
    """16-bit words per area, the area named as the protocol names it (e.g.
    'DM', 'DT', 'D'). Bit n of an area is bit n % 16 of word n // 16; bytes
    are the words little-endian (byte 2k is the low half of word k)."""

    def __init__(self):
        self.areas = {}

    def word(self, area, address):
        return self.areas.get(area, {}).get(address, 0)

    def put(self, area, address, value):
        self.areas.setdefault(area, {})[address] = value & 0xFFFF

    def words(self, area, address, count):
        return [self.word(area, address + i) for i in range(count)]

    def put_words(self, area, address, values):
        for i, v in enumerate(values):
            self.put(area, address + i, v)

    def bit(self, area, n):
        return (self.word(area, n // 16) >> (n % 16)) & 1

    def put_bit(self, area, n, value):
        w = self.word(area, n // 16)
        mask = 1 << (n % 16)
        self.put(area, n // 16, w | mask if value else w & ~mask)

    def bits(self, area, n, count):
        return [self.bit(area, n + i) for i in range(count)]

    def byte(self, area, n):
        w = self.word(area, n // 2)
        return (w >> 8) & 0xFF if n % 2 else w & 0xFF

    def put_byte(self, area, n, value):
        w = self.word(area, n // 2)
        if n % 2:
            w = (w & 0x00FF) | ((value & 0xFF) << 8)
        else:
            w = (w & 0xFF00) | (value & 0xFF)
        self.put(area, n // 2, w)

    def bytes(self, area, n, count):
        return bytes(self.byte(area, n + i) for i in range(count))

    def put_bytes(self, area, n, data):
        for i, b in enumerate(data):
            self.put_byte(area, n + i, b)


class Double(FaultCounts):
    """One controller. A family overrides split() (serial and TCP framing of
    a request) and answer() (request -> answer bytes, or None for no answer);
    bad_sum() and stray_bytes() where the family's frame needs its own.

    Faults every family takes through deliver(): silence (no answer), short
    (last byte cut), split (two pieces 50 ms apart), stray (bytes before the
    answer), badsum (bad_sum()), foreign (UDP: foreign_answer() first, from
    the same socket), flood N (UDP: N foreign datagrams 10 ms apart and no
    answer). Family faults taken in answer(): error, nak, eot, count and
    what its docstring names."""

    def __init__(self, model, options):
        self.model = model
        self.options = options
        self.station = int(options.get('station', '1'), 0)
        self.memory = Memory()
        self.faults = {}
        self.seen = []
        self.muted = False

    # --- the family's part -------------------------------------------------
    def split(self, buffer):
        """(request, rest) once buffer holds a whole request; (None, rest)
        while it does not (rest may drop leading noise)."""
        return buffer, b''

    def answer(self, request):
        return None

    def bad_sum(self, answer):
        """The answer with its check spoiled; by default the byte before the
        last one (the sum before a one-byte terminator)."""
        if len(answer) < 2:
            return answer
        i = len(answer) - 2
        return answer[:i] + bytes([answer[i] ^ 0x01]) + answer[i + 1:]

    def stray_bytes(self):
        return b'\x00\x7f'

    def foreign_answer(self, answer):
        """A datagram that is not this request's answer."""
        return bytes([answer[0] ^ 0xFF]) + answer[1:] if answer else b'\xff'

    def extra_command(self, words):
        return 'error unknown command'

    # --- the common part ---------------------------------------------------
    def take_request(self, request):
        """Logs the request and returns the pieces to send: a list of
        (delay seconds, bytes)."""
        self.seen.append(request)
        if self.muted:
            return []
        answer = self.answer(request)
        if answer is None or self.take('silence'):
            return []
        if self.take('badsum'):
            answer = self.bad_sum(answer)
        if self.take('short'):
            answer = answer[:-1]
        pieces = []
        if self.take('stray'):
            pieces.append((0, self.stray_bytes()))
        if self.take('split') and len(answer) > 1:
            half = len(answer) // 2
            pieces += [(0, answer[:half]), (0.05, answer[half:])]
        else:
            pieces.append((0, answer))
        return pieces

    def command(self, line):
        words = line.split()
        if not words:
            return 'error empty'
        verb = words[0]
        if verb == 'get':
            area, address = words[1], int(words[2], 0)
            count = int(words[3], 0) if len(words) > 3 else 1
            return 'ok ' + ' '.join(str(v) for v in self.memory.words(area, address, count))
        if verb == 'set':
            self.memory.put_words(words[1], int(words[2], 0), [int(v, 0) for v in words[3:]])
            return 'ok'
        if verb == 'getbit':
            return 'ok %d' % self.memory.bit(words[1], int(words[2], 0))
        if verb == 'setbit':
            self.memory.put_bit(words[1], int(words[2], 0), int(words[3], 0))
            return 'ok'
        if verb == 'requests':
            seen, self.seen = self.seen, []
            return 'ok' + ''.join(' ' + r.hex() for r in seen)
        if verb == 'fault':
            self.faults[words[1]] = int(words[2]) if len(words) > 2 else 1
            return 'ok'
        if verb in ('mute', 'unmute'):
            self.muted = verb == 'mute'
            return 'ok'
        if verb == 'clear':
            self.faults = {}
            self.seen = []
            return 'ok'
        return self.extra_command(words)


def stdin_line(double):
    """Answers one control line; False once standard input has ended."""
    line = sys.stdin.readline()
    if not line:
        return False
    try:
        print(double.command(line), flush=True)
    except (KeyError, IndexError, ValueError) as e:
        print('error %s' % e, flush=True)
    return True


def send_pieces(write, pieces):
    for delay, data in pieces:
        if delay:
            time.sleep(delay)
        if data:
            write(data)


def serve_serial(double, path):
    fd = open_raw_line(path)
    buffer = b''
    print('ready', flush=True)
    while True:
        ready, _, _ = select.select([fd, sys.stdin], [], [])
        if fd in ready:
            buffer += os.read(fd, 4096)
            while buffer:
                request, buffer = double.split(buffer)
                if request is None:
                    break
                send_pieces(lambda b: os.write(fd, b), double.take_request(request))
        if sys.stdin in ready and not stdin_line(double):
            return


def serve_tcp(double, port):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', port))
    server.listen(4)
    print('ready %d' % server.getsockname()[1], flush=True)
    clients = {}
    while True:
        ready, _, _ = select.select([server, sys.stdin] + list(clients), [], [])
        for r in ready:
            if r is server:
                client, _ = server.accept()
                client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                clients[client] = b''
            elif r is sys.stdin:
                if not stdin_line(double):
                    return
            else:
                try:
                    data = r.recv(4096)
                except OSError:
                    data = b''
                if not data:
                    del clients[r]
                    r.close()
                    continue
                clients[r] += data
                while clients[r]:
                    request, clients[r] = double.split(clients[r])
                    if request is None:
                        break
                    try:
                        send_pieces(r.sendall, double.take_request(request))
                    except OSError:
                        break


def serve_udp(double, port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(('127.0.0.1', port))
    print('ready %d' % sock.getsockname()[1], flush=True)
    while True:
        ready, _, _ = select.select([sock, sys.stdin], [], [])
        if sys.stdin in ready and not stdin_line(double):
            return
        if sock in ready:
            request, peer = sock.recvfrom(65536)
            flood = double.faults.get('flood', 0)
            if flood > 0:
                double.faults['flood'] = 0
                double.seen.append(request)
                for _ in range(flood):
                    sock.sendto(double.foreign_answer(request), peer)
                    time.sleep(0.01)
                continue
            foreign = double.take('foreign')
            pieces = double.take_request(request)
            if foreign and pieces:
                sock.sendto(double.foreign_answer(pieces[-1][1]), peer)
            send_pieces(lambda b: sock.sendto(b, peer), pieces)


# --- framing helpers for split() ---------------------------------------------
def until(buffer, terminator):
    """A request ending with the terminator (bytes)."""
    at = buffer.find(terminator)
    if at < 0:
        return None, buffer
    end = at + len(terminator)
    return buffer[:end], buffer[end:]


def between(buffer, start, end, trailer=0):
    """A request from the byte start through the byte end and trailer bytes
    after it; noise before start dropped."""
    at = buffer.find(bytes([start]))
    if at < 0:
        return None, b''
    buffer = buffer[at:]
    stop = buffer.find(bytes([end]), 1)
    if stop < 0 or len(buffer) < stop + 1 + trailer:
        return None, buffer
    stop += 1 + trailer
    return buffer[:stop], buffer[stop:]


def fixed(buffer, length):
    if len(buffer) < length:
        return None, buffer
    return buffer[:length], buffer[length:]


def sum8(data):
    return sum(data) & 0xFF


def hex2(value):
    return b'%02X' % (value & 0xFF)
