#!/usr/bin/env python3
"""The test double of a BX300 controller's file service (TCP):

  bx300_file_double.py PORT     listens on 127.0.0.1 (PORT 0: a free one;
                                prints "ready PORT")

Frames: 0xCA, u16 1, u16 service, u16 function, u16 payload length, the
payload, CRC-16/MODBUS (crcmod, low byte first), 0xEA; fields big-endian.
A download's end carries zlib's CRC-32 of the file; the double keeps the file
only when it matches and the finish (1290) follows.

Control lines on standard input, one answer line each:
  put NAME HEX     a file of the user folder ("/bx300-nand/usrdownload/NAME")
  file NAME        "ok HEX" the file downloaded as NAME ("ok -" none)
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
        elif words[0] == 'frames':
            return 'ok ' + ' '.join(self.frames)
        elif words[0] == 'reads':
            return 'ok ' + ' '.join(self.reads)
        elif words[0] == 'fault':
            self.faults.add(words[1])
        else:
            return 'error unknown'
        return 'ok'


def main():
    double = Double()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', int(sys.argv[1]) if len(sys.argv) > 1 else 0))
    server.listen(4)
    print('ready %d' % server.getsockname()[1], flush=True)
    conn, buffer = None, b''
    while True:
        ready, _, _ = select.select([server, sys.stdin] + ([conn] if conn else []), [], [])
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
                conn.sendall(double.answer(service, function, request[9:total - 3]))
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
