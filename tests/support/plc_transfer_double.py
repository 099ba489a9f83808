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
            size = len(self.program) if self.announce is None else self.announce
            return self.ack(kind, seq, size)
        if kind == 4 and command == 6:
            index = struct.unpack_from('<I', payload)[0]
            part = self.program[index * 512:(index + 1) * 512]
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
        return bytes(count)

    def write(self, address, value):
        if address == RUN_STATE:
            self.run = 1 if value else 0
        elif address == UPDATE_STATE:
            self.update_writes += 1
            self.poll_count = 0
        elif address == FIRMWARE:
            self.firmware_writes += 1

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


def send(conn, reply, split):
    if not split:
        conn.sendall(reply)
        return
    cuts = [0, 3, len(reply) // 2, len(reply)]
    for a, b in zip(cuts, cuts[1:]):
        conn.sendall(reply[a:b])
        time.sleep(0.05)


def main():
    double = Double()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', int(sys.argv[1]) if len(sys.argv) > 1 else 0))
    server.listen(4)
    print('ready %d' % server.getsockname()[1], flush=True)
    conn, buffer = None, b''
    while True:
        watched = [server, sys.stdin] + ([conn] if conn else [])
        ready, _, _ = select.select(watched, [], [])
        if server in ready:
            if conn:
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
            while len(buffer) >= 2 and len(buffer) >= struct.unpack_from('<H', buffer)[0]:
                total = struct.unpack_from('<H', buffer)[0]
                if total < 10:
                    buffer = b''
                    break
                request, buffer = buffer[:total], buffer[total:]
                kind, seq, command = request[3], struct.unpack_from('<H', request, 4)[0], request[8]
                reply = double.answer(kind, seq, command, request[10:])
                if reply is not None:
                    send(conn, reply, 'split' in double.faults)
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
