#!/usr/bin/env python3
"""The test double of a G5M controller's program-transfer service (TCP):

  plc_transfer_double.py PORT     listens on 127.0.0.1 (PORT 0: a free one;
                                  prints "ready PORT")

Frames (little-endian): u16 total length, u8 protocol 1, u8 kind, u16
sequence, u16 0, u8 command, u8 0, payload. One panel at a time.

Control lines on standard input, one answer line each:
  run 0|1            the run state; "stopdeclines" is the panel's business
  polls N            the update reports progress until poll N, which says done
                     (0: never done)
  updateerror C      the update ends with error C (200 + C on the panel)
  model NAME         the model in the device information
  version A.B.C.D    the firmware version in the device information
  restart SECONDS    after a firmware write the controller restarts: the
                     link and listener close, and the listener comes back
                     after SECONDS (-1: never), the firmware then done
  password P         the upload password
  program HEX        the program offered for upload
  announce N         the size announced for an upload (else the program's)
  fault NAME [ARG]   seq (device information of another sequence), split
                     (every reply in 3 pieces), silence ARG (no answer from
                     block ARG on), bigblock (an upload block of 513 bytes)
  file NAME          "ok HEX" the file the panel sent under NAME ("ok -" none)
  blocks             "ok I:LEN ..." the blocks of the last file
  requests           "ok K.C ..." the requests seen (kind.command)
  state              "ok RUN UPDATEWRITES FIRMWAREWRITES"
  links              "ok N" how often a link came while another was open

The older G3M series' programming service on the same port (byte form: a
header of u16 sequence (big-endian), 0x00, 0x64, u16 body length, 0xFF; a
body of STX, command bytes, ETX and the big-endian 16-bit sum of the bytes
between them). A download is staged and committed only by its last control
command (A1 A0 FF); control lines for it:
  g3m password P     the download password ("" none)
  g3m lockafter N    wrong passwords before the controller locks (3)
  g3m variant T V    the variant index area query T answers (0)
  g3m fault NAME [N] badsum (every answer's sum wrong), refuse HEX (the
                     command of those two bytes refused), close N / silence N
                     (the link closed / no answer from the N-th request on)
  g3m program        "ok HEX" the committed program ("ok -" none)
  g3m staged         "ok HEX" the program received so far
  g3m params         "ok HEX" the parameter block
  g3m presets        "ok HEX ..." the preset bodies received
  g3m areas          "ok KEY:HEX ..." the committed element data and tables in
                     their order (KEY: the chunks' first three command bytes)
  g3m count          "ok N BAD" byte-form requests seen, requests with a bad sum
"""
import select
import socket
import struct
import sys
import time

RUN_STATE = 0xFF000000
UPDATE_STATE = 0xFF000010
FIRMWARE = 0xFFA00000


class Double:
    def __init__(self):
        self.run = 1
        self.polls = 1
        self.update_error = None
        self.model = b'G5M'
        self.password = b''
        self.program = b''
        self.announce = None
        self.faults = {}
        self.files = {}
        self.blocks = []
        self.requests = []
        self.update_writes = 0
        self.firmware_writes = 0
        self.poll_count = 0
        self.receiving = None
        self.version = b''
        self.restart = None
        self.upgraded = False
        self.upload_block = 512
        self.overlaps = 0
        self.g3m = G3m(self)
        # Set by a firmware write: the time the listener comes back (None:
        # no restart pending, -1: never).
        self.back_at = None

    # ---- frames ----
    @staticmethod
    def frame(kind, seq, command, payload=b''):
        return struct.pack('<HBBHHBB', len(payload) + 10, 1, kind, seq, 0, command, 0) + payload

    def status(self, kind, seq, code):
        return self.frame(kind, seq, 15, struct.pack('<I', code))

    def ack(self, kind, seq, value=0):
        return self.frame(kind, seq, 6, struct.pack('<I', value))

    def device_info(self, kind, seq):
        if 'seq' in self.faults:
            seq = (seq + 1) & 0xFFFF
        info = bytearray(self.frame(kind, seq, 5, bytes(246)))
        info[78:78 + len(self.model)] = self.model
        if self.version:
            a, b, c, d = (int(x) for x in self.version.split(b'.'))
            info[110:114] = bytes([d, c, b, a])
        return bytes(info)

    # ---- requests ----
    def answer(self, kind, seq, command, payload):
        self.requests.append('%d.%d' % (kind, command))
        if kind == 0 and command == 1:
            return self.device_info(kind, seq)
        if kind == 128 and command == 1:
            given = payload[32:64].split(b'\xa7')[0]
            if payload[:5] != b'user\0' or given != self.password:
                return self.status(kind, seq, 67)
            return self.ack(kind, seq)
        if kind == 1 and command == 1:
            address, count = struct.unpack_from('<II', payload)
            return self.frame(kind, seq, 5, self.read(address, count))
        if kind == 1 and command == 2:
            address, count = struct.unpack_from('<II', payload)
            value = int.from_bytes(payload[8:8 + count], 'little')
            self.write(address, value)
            return self.ack(kind, seq)
        if kind == 4 and command == 2:
            size = struct.unpack_from('<I', payload, 12)[0]
            name = payload[16:].split(b'\0')[0].decode('latin-1')
            self.receiving = [name, size, bytearray()]
            self.blocks = []
            return self.ack(kind, seq)
        if kind == 4 and command == 5:
            index, length = struct.unpack_from('<II', payload)
            if 'silence' in self.faults and index >= self.faults['silence']:
                return None
            self.blocks.append('%d:%d' % (index, length))
            name, size, data = self.receiving
            data += payload[8:8 + length]
            if len(data) >= size:
                self.files[name] = bytes(data)
            return self.ack(kind, seq)
        if kind == 4 and command == 1:
            self.upload_block = struct.unpack_from('<I', payload, 8)[0] or 512
            size = len(self.program) if self.announce is None else self.announce
            return self.ack(kind, seq, size)
        if kind == 4 and command == 6:
            index = struct.unpack_from('<I', payload)[0]
            block = self.upload_block
            part = self.program[index * block:(index + 1) * block]
            if 'bigblock' in self.faults:
                part = bytes(513)
            return self.frame(kind, seq, 5, struct.pack('<II', index, len(part)) + part)
        if kind == 129 and command == 3:
            return self.frame(129, seq, 3, struct.pack('<I', 1))
        if kind == 129 and command == 2:
            return self.status(kind, seq, 0)
        return self.status(kind, seq, 34)

    def read(self, address, count):
        if address == RUN_STATE:
            return bytes([self.run]) + bytes(count - 1)
        if address == UPDATE_STATE:
            self.poll_count += 1
            if self.update_error is not None:
                word = 0x4 | (self.update_error << 8)
            elif self.polls and self.poll_count >= self.polls:
                word = 0x1
            else:
                word = 0x2 | (min(self.poll_count, 99) << 16)
            return struct.pack('<I', word)[:count]
        if address == FIRMWARE:
            return struct.pack('<I', 1 if self.upgraded else 0x8000 | (10 << 16))[:count]
        return bytes(count)

    def write(self, address, value):
        if address == RUN_STATE:
            self.run = 1 if value else 0
        elif address == UPDATE_STATE:
            self.update_writes += 1
            self.poll_count = 0
        elif address == FIRMWARE:
            self.firmware_writes += 1
            if self.restart is not None:
                self.back_at = -1 if self.restart < 0 else time.time() + self.restart

    # ---- control ----
    def command(self, line):
        words = line.split()
        if not words:
            return 'error empty'
        name, args = words[0], words[1:]
        if name == 'run':
            self.run = int(args[0])
        elif name == 'polls':
            self.polls = int(args[0])
        elif name == 'updateerror':
            self.update_error = int(args[0])
        elif name == 'version':
            self.version = args[0].encode('latin-1')
        elif name == 'restart':
            self.restart = float(args[0])
        elif name == 'g3m':
            return self.g3m.control(args)
        elif name == 'links':
            return 'ok %d' % self.overlaps
        elif name == 'model':
            self.model = args[0].encode('latin-1')
        elif name == 'password':
            self.password = args[0].encode('latin-1') if args else b''
        elif name == 'program':
            self.program = bytes.fromhex(args[0]) if args else b''
        elif name == 'announce':
            self.announce = int(args[0])
        elif name == 'fault':
            self.faults[args[0]] = int(args[1]) if len(args) > 1 else 1
        elif name == 'file':
            data = self.files.get(args[0])
            return 'ok ' + (data.hex() if data else '-')
        elif name == 'blocks':
            return 'ok ' + ' '.join(self.blocks)
        elif name == 'requests':
            return 'ok ' + ' '.join(self.requests)
        elif name == 'state':
            return 'ok %d %d %d' % (self.run, self.update_writes, self.firmware_writes)
        else:
            return 'error unknown'
        return 'ok'


class G3m:
    """The byte-form programming service of a G3M controller."""

    def __init__(self, double):
        self.double = double  # the run state is the controller's one
        self.password = b''
        self.lock_after = 3
        self.wrong = 0
        self.variants = {}
        self.faults = {}
        self.params = bytearray(bytes(range(92)))
        self.staged = []  # [key, bytes] runs of chunks, the program's key A1A200
        self.program = None
        self.areas = []
        self.presets = []
        self.count = 0
        self.bad = 0

    @staticmethod
    def sum16(data):
        return sum(data) & 0xFFFF

    def answer(self, seq, content, total):
        """An answer of `total` bytes carrying `content` after STX."""
        content = bytes(content).ljust(total - 11, b'\0')
        body = b'\x02' + content + b'\x03'
        crc = self.sum16(content)
        if 'badsum' in self.faults:
            crc ^= 0x5A5A
        body += struct.pack('>H', crc)
        return struct.pack('>HBBHB', seq, 0, 0x64, len(body), 0xFF) + body

    def status(self, seq, command, total, value=1, extra=b''):
        return self.answer(seq, bytes([command[0], command[1], value]) + extra, total)

    @staticmethod
    def is_chunk(c):
        """A chunk: A1, its command, a third byte, a zero, address, length, data."""
        return (len(c) >= 8 and c[0] == 0xA1 and c[1] in (0xA2, 0xAB, 0xAC, 0xAD, 0x11, 0x13, 0x14)
                and c[3] == 0 and len(c) == 8 + struct.unpack_from('>H', c, 6)[0])

    PARAMETERS = bytes.fromhex('00100000005C')

    def kind(self, c):
        """What the command `c` asks for: its head for the commands of their
        own, else 'read', 'write', 'chunk' or 'table' (control commands share
        heads with them)."""
        head = c[:2].hex().upper()
        if head in ('A5C0', 'A1A9', 'A5E5', 'A5E4', 'A2B1', 'A5F1', 'A5EE', 'A2BB', 'A2B5', 'A1AA', 'A2B0',
                    'A4D4', 'A4DA'):
            return head
        if head == 'A2B3' and c[2:8] == self.PARAMETERS:
            return 'read'
        if head == 'A1A3' and len(c) == 100:
            return 'write'
        if self.is_chunk(c):
            return 'chunk'
        return 'table'

    def length(self, c):
        """The length of the answer to the command `c`."""
        lengths = {'A5C0': 51, 'A2B1': 23, 'read': 111, 'chunk': 19, 'table': 19, 'A4D4': 19, 'A4DA': 19}
        return lengths.get(self.kind(c), 20)

    def refusal(self, seq, command):
        return self.answer(seq, bytes([0xF0 | (command[0] & 0x0F), command[1]]), self.length(command))

    def login(self, given):
        if self.wrong >= self.lock_after:
            return 2
        if not self.password:
            return 1
        if self.double.run:
            return 3
        if given == self.password.ljust(8, b'\0')[:8]:
            self.wrong = 0
            return 1
        if any(given):
            self.wrong += 1
            if self.wrong >= self.lock_after:
                return 2
        return 0

    def chunk(self, command):
        """A chunk's data staged: one written at 0 begins a new run."""
        key = command[:3].hex().upper()
        address, length = struct.unpack_from('>HH', command, 4)
        data = command[8:8 + length]
        if address == 0 or not self.staged or self.staged[-1][0] != key:
            self.staged.append([key, bytearray()])
        staged = self.staged[-1][1]
        if len(staged) < address + length:
            staged.extend(bytes(address + length - len(staged)))
        staged[address:address + length] = data

    def request(self, frame):
        """The answer to one whole request, None for none, False to close."""
        self.count += 1
        seq = struct.unpack_from('>H', frame)[0]
        body = frame[7:]
        if 'close' in self.faults and self.count >= self.faults['close']:
            return False
        if 'silence' in self.faults and self.count >= self.faults['silence']:
            return None
        if body == bytes(12):
            return self.answer(seq, b'\xa1\x00', 19)
        content = body[1:-3]
        if (len(body) < 5 or body[0] != 2 or body[-3] != 3
                or struct.unpack('>H', body[-2:])[0] != self.sum16(content)):
            self.bad += 1
            return self.answer(seq, b'\xf1\x00', 19)
        self.double.requests.append('g3m.' + content[:2].hex().upper())
        return self.command(seq, content)

    def command(self, seq, c):
        head = c[:2].hex().upper()
        if self.faults.get('refuse') == head:
            return self.refusal(seq, c)
        kind = self.kind(c)
        if kind == 'A5C0':
            return self.answer(seq, c[:2] + b'G3M', 51)
        if kind == 'A1A9':
            return self.status(seq, c, 20, self.double.run)
        if kind in ('A5E5', 'A5E4'):
            self.double.run = 1 if kind == 'A5E4' else 0
            return self.status(seq, c, 20)
        if kind in ('A5EE', 'A2BB', 'A2B5', 'A5F1'):
            return self.status(seq, c, 20)
        if kind == 'A1AA':
            return self.status(seq, c, 20, self.login(c[2:10]))
        if kind == 'A2B0':
            value = self.variants.get(c[8:11].decode('latin-1'), 0)
            return self.status(seq, c, 20, value >> 8, bytes([value & 0xFF]))
        if kind == 'A2B1':
            return self.status(seq, c, 23)
        if kind == 'read':
            return self.answer(seq, c[:8] + bytes(self.params), 111)
        if kind == 'write':
            self.params = bytearray(c[8:100])
            return self.status(seq, c, 20)
        if kind in ('A4D4', 'A4DA'):
            self.presets.append(c.hex().upper())
            return self.answer(seq, c[:2] + b'\0\xff\xff\xff', 19)
        if kind == 'chunk':
            self.chunk(c)
        elif c[:2] == b'\xa1\xa0' and c[2] == 0x00:
            self.staged = []
        elif c[:2] == b'\xa1\xa0' and c[2] == 0xFF:
            self.commit()
        return self.answer(seq, c[:2], 19)

    def staged_program(self):
        """The program received so far, its byte pairs back in order."""
        program = bytearray()
        for key, data in self.staged:
            if key == 'A1A200':
                program = bytearray(data)
        for i in range(0, len(program) - 1, 2):
            program[i], program[i + 1] = program[i + 1], program[i]
        return bytes(program)

    def commit(self):
        self.program = self.staged_program()
        self.areas = [(k, bytes(v)) for k, v in self.staged if k != 'A1A200']
        self.staged = []

    def control(self, args):
        name = args[0]
        if name == 'password':
            self.password = args[1].encode('latin-1') if len(args) > 1 else b''
        elif name == 'lockafter':
            self.lock_after = int(args[1])
        elif name == 'variant':
            names = {1: 'KLC', 2: 'BDM', 3: 'HTE', 4: 'MAC', 5: 'NOC'}
            self.variants[names[int(args[1])]] = int(args[2])
        elif name == 'fault':
            value = args[2] if len(args) > 2 else '1'
            self.faults[args[1]] = value.upper() if args[1] == 'refuse' else int(value)
        elif name == 'program':
            return 'ok ' + (self.program.hex() if self.program is not None else '-')
        elif name == 'staged':
            return 'ok ' + self.staged_program().hex()
        elif name == 'params':
            return 'ok ' + bytes(self.params).hex()
        elif name == 'presets':
            return 'ok ' + ' '.join(self.presets)
        elif name == 'areas':
            return 'ok ' + ' '.join('%s:%s' % (k, v.hex()) for k, v in self.areas)
        elif name == 'count':
            return 'ok %d %d' % (self.count, self.bad)
        else:
            return 'error unknown'
        return 'ok'


def send(conn, reply, split):
    if not split:
        conn.sendall(reply)
        return
    cuts = [0, 3, len(reply) // 2, len(reply)]
    for a, b in zip(cuts, cuts[1:]):
        conn.sendall(reply[a:b])
        time.sleep(0.05)


def listen(port):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', port))
    server.listen(4)
    return server


def still_open(conn):
    """Whether the panel left `conn` open (no end of stream waiting)."""
    try:
        return conn.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) != b''
    except BlockingIOError:
        return True
    except OSError:
        return False


def main():
    double = Double()
    server = listen(int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    port = server.getsockname()[1]
    print('ready %d' % port, flush=True)
    conn, buffer = None, b''
    while True:
        if server is None and double.back_at not in (None, -1) and time.time() >= double.back_at:
            double.back_at = None
            double.upgraded = True
            server = listen(port)
        watched = [sys.stdin] + ([server] if server else []) + ([conn] if conn else [])
        ready, _, _ = select.select(watched, [], [], 0.05)
        if server and server in ready:
            if conn:
                if still_open(conn):
                    double.overlaps += 1
                conn.close()
            conn, _ = server.accept()
            buffer = b''
        if conn and conn in ready:
            try:
                data = conn.recv(65536)
            except ConnectionError:
                data = b''
            if not data:
                conn.close()
                conn = None
                continue
            buffer += data
            while len(buffer) >= 7 and buffer[2] == 0 and buffer[3] == 0x64:
                total = 7 + struct.unpack_from('>H', buffer, 4)[0]
                if len(buffer) < total:
                    break
                request, buffer = buffer[:total], buffer[total:]
                reply = double.g3m.request(request)
                if reply is False:
                    conn.close()
                    conn, buffer = None, b''
                    break
                if reply is not None:
                    send(conn, reply, 'split' in double.faults)
            if conn is None:
                continue
            while len(buffer) >= 3 and buffer[2] != 0 and len(buffer) >= struct.unpack_from('<H', buffer)[0]:
                total = struct.unpack_from('<H', buffer)[0]
                if total < 10:
                    buffer = b''
                    break
                request, buffer = buffer[:total], buffer[total:]
                kind, seq, command = request[3], struct.unpack_from('<H', request, 4)[0], request[8]
                reply = double.answer(kind, seq, command, request[10:])
                if reply is not None:
                    send(conn, reply, 'split' in double.faults)
                if double.back_at is not None and server:
                    # The restart: the link and the listener go away.
                    conn.close()
                    server.close()
                    conn, server, buffer = None, None, b''
                    break
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line:
                return
            try:
                print(double.command(line), flush=True)
            except (KeyError, IndexError, ValueError, TypeError) as e:
                print('error %s' % e, flush=True)


if __name__ == '__main__':
    main()
