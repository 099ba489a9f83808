#!/usr/bin/env python3
"""The test double of a BX300 controller's file service (TCP):

  bx300_file_double.py PORT [--host H] [--fault KIND@N[=V]]...
                                listens on H (127.0.0.1; PORT 0: a free one;
                                prints "ready PORT")

Faults at the N-th frame of a link (counted from 1): short (a 15-byte reply),
status=V (a reply with status V), close (the link closed instead of a reply),
silent (no reply, the link kept).

Frames: 0xCA, u16 1, u16 service, u16 function, u16 payload length, the
payload, CRC-16/MODBUS (crcmod, low byte first), 0xEA; fields big-endian.
A download's end carries zlib's CRC-32 of the file; the double keeps the file
only when it matches and the finish (1290) follows.

Control lines on standard input, one answer line each:
  put NAME HEX     a file of the user folder ("/bx300-nand/usrdownload/NAME")
  file NAME        "ok HEX" the file downloaded as NAME ("ok -" none)
  sum NAME         "ok SIZE CRC32" of that file, the CRC-32 in 8 hex digits ("ok -" none)
  frames           "ok S.F:P ..." the frames seen (service.function:payload length)
  reads            "ok FIRST-LAST ..." the upload reads seen
  fault badcrc     the next reply carries a wrong CRC
"""
import select
import socket
import struct
import sys
import zlib

import crcmod.predefined

crc16 = crcmod.predefined.mkCrcFun('modbus')
USER_FOLDER = '/bx300-nand/usrdownload/'


class Double:
    def __init__(self):
        self.stored = {}
        self.files = {}
        self.frames = []
        self.reads = []
        self.faults = set()
        self.incoming = None

    def frame(self, service, function, payload):
        body = struct.pack('>BHHHH', 0xCA, 1, service, function, len(payload)) + payload
        crc = crc16(body)
        if 'badcrc' in self.faults:
            self.faults.discard('badcrc')
            crc ^= 0x5555
        return body + struct.pack('<H', crc) + b'\xea'

    def status(self, service, function, code=0):
        return self.frame(service, function, struct.pack('>I', code))

    def answer(self, service, function, payload):
        self.frames.append('%d.%d:%d' % (service, function, len(payload)))
        if service == 5 and function == 5:
            size, length = struct.unpack_from('>IB', payload)
            self.incoming = [payload[5:5 + length].decode('latin-1'), size, bytearray(), None]
            return self.status(service, function)
        if service == 5 and function == 6 and self.incoming:
            length = struct.unpack_from('>H', payload)[0]
            self.incoming[2] += payload[2:2 + length]
            return self.status(service, function)
        if service == 5 and function == 7 and self.incoming:
            self.incoming[3] = struct.unpack_from('>I', payload)[0]
            ok = self.incoming[3] == zlib.crc32(bytes(self.incoming[2])) and len(self.incoming[2]) == self.incoming[1]
            return self.status(service, function, 0 if ok else 1)
        if service == 5 and function == 8 and self.incoming:
            name, size, data, crc = self.incoming
            if struct.unpack_from('>I', payload)[0] == 1290 and crc == zlib.crc32(bytes(data)):
                self.files[name] = bytes(data)
            self.incoming = None
            return self.status(service, function)
        if service == 6 and function == 1:
            length = payload[0]
            path = payload[1:1 + length].decode('latin-1')
            name = path[len(USER_FOLDER):] if path.startswith(USER_FOLDER) else None
            self.upload = self.stored.get(name, b'')
            return self.status(service, function, len(self.upload))
        if service == 6 and function == 3:
            first, last = struct.unpack_from('>II', payload)
            self.reads.append('%d-%d' % (first, last))
            part = self.upload[first:last + 1]
            return self.frame(service, function, struct.pack('>H', len(part)) + part)
        return self.status(service, function, 2)

    def command(self, line):
        words = line.split()
        if words[0] == 'put':
            self.stored[words[1]] = bytes.fromhex(words[2]) if len(words) > 2 else b''
        elif words[0] == 'file':
            data = self.files.get(words[1])
            return 'ok ' + (data.hex() if data else '-')
        elif words[0] == 'sum':
            data = self.files.get(words[1])
            return 'ok -' if data is None else 'ok %d %08x' % (len(data), zlib.crc32(data) & 0xFFFFFFFF)
        elif words[0] == 'frames':
            return 'ok ' + ' '.join(self.frames)
        elif words[0] == 'reads':
            return 'ok ' + ' '.join(self.reads)
        elif words[0] == 'fault':
            self.faults.add(words[1])
        else:
            return 'error unknown'
        return 'ok'


def short_reply(service, function):
    body = struct.pack('>BHHHH', 0xCA, 1, service, function, 3) + b'\0\0\0'
    return body + struct.pack('<H', crc16(body)) + b'\xea'


def arguments(argv):
    port, host, faults = 0, '127.0.0.1', {}
    words = iter(argv)
    for word in words:
        if word == '--host':
            host = next(words)
        elif word == '--fault':
            kind, _, rest = next(words).partition('@')
            at, _, value = rest.partition('=')
            faults[int(at)] = (kind, int(value) if value else 0)
        else:
            port = int(word)
    return port, host, faults


def main():
    double = Double()
    port, host, faults = arguments(sys.argv[1:])
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((host, port))
    server.listen(4)
    print('ready %d' % server.getsockname()[1], flush=True)
    conn, buffer, index = None, b'', 0
    while True:
        ready, _, _ = select.select([server, sys.stdin] + ([conn] if conn else []), [], [])
        if server in ready:
            if conn:
                conn.close()
            conn, _ = server.accept()
            buffer, index = b'', 0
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
            while len(buffer) >= 9:
                total = 9 + struct.unpack_from('>H', buffer, 7)[0] + 3
                if len(buffer) < total:
                    break
                request, buffer = buffer[:total], buffer[total:]
                if request[0] != 0xCA or request[-1] != 0xEA or \
                        struct.unpack_from('<H', request, total - 3)[0] != crc16(request[:total - 3]):
                    double.frames.append('bad')
                    continue
                service, function = struct.unpack_from('>HH', request, 3)
                answer = double.answer(service, function, request[9:total - 3])
                index += 1
                kind, value = faults.get(index, (None, 0))
                if kind == 'close':
                    conn.close()
                    conn = None
                    break
                if kind == 'short':
                    answer = short_reply(service, function)
                elif kind == 'status':
                    answer = double.status(service, function, value)
                if kind != 'silent':
                    conn.sendall(answer)
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line:
                return
            try:
                print(double.command(line), flush=True)
            except (KeyError, IndexError, ValueError, struct.error) as e:
                print('error %s' % e, flush=True)


if __name__ == '__main__':
    main()
