#!/usr/bin/python3
"""The controller's program-download service on TCP, for the tests: takes the
frames of one download (start 5, data 6..., end 7, finish 8 of service 5),
checks their marks, CRC-16/MODBUS and order, rebuilds the file and checks its
CRC-32 against the end frame, and answers each frame with a 16-byte reply
(status 0 when all is well, 1 otherwise).

    program_download_double.py [--host H] [--port P] [--fault KIND@N[=V]]...

Listens on H (127.0.0.1) port P (0: a free one) and prints "ready PORT".
Faults, at the N-th frame of a link (counted from 1): short (a 15-byte
reply), status=V (a reply with status V), close (the link closed instead of
a reply), silent (no reply, the link kept). Commands on standard input,
each answered by one line:
    frames       "ok F:LEN ..." every frame taken (function and length)
    file         "ok NAME SIZE HEXCRC32" of the last download finished whole,
                 "error WHY" of the last one that failed, "none" without one
    save PATH    writes the last whole file to PATH: "ok" or "none"
    quit
"""
import argparse
import socketserver
import struct
import sys
import threading
import zlib

import crcmod

crc16 = crcmod.predefined.mkCrcFun('modbus')
lock = threading.Lock()
state = {'frames': [], 'file': None, 'error': None, 'data': b''}


def reply(function, status, payload_length=4):
    body = struct.pack('>BHHHH', 0xCA, 1, 5, function, payload_length)
    body += struct.pack('>I', status)[:payload_length]
    crc = crc16(body)
    return body + struct.pack('<H', crc) + b'\xea'


def read_exactly(sock_file, length):
    data = sock_file.read(length)
    return data if data is not None and len(data) == length else None


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        faults = self.server.faults
        index = 0
        expected = {5}
        size = 0
        name = None
        data = bytearray()
        failed = None
        while True:
            head = read_exactly(self.rfile, 9)
            if head is None:
                return
            length = struct.unpack('>H', head[7:9])[0]
            rest = read_exactly(self.rfile, length + 3)
            if rest is None:
                return
            frame = head + rest
            index += 1
            mark, one, service, function, _ = struct.unpack('>BHHHH', head)
            payload = frame[9:9 + length]
            with lock:
                state['frames'].append('%d:%d' % (function, len(frame)))
            problem = None
            if mark != 0xCA or frame[-1] != 0xEA or one != 1 or service != 5:
                problem = 'marks'
            elif struct.unpack('<H', frame[9 + length:11 + length])[0] != crc16(frame[:9 + length]):
                problem = 'crc16'
            elif function not in expected:
                problem = 'order %d' % function
            elif function == 5:
                size, n = struct.unpack('>IB', payload[:5])
                name = payload[5:5 + n].decode('latin-1')
                if n != len(payload) - 5:
                    problem = 'name length'
                data = bytearray()
                expected = {6, 7} if size else {7}
            elif function == 6:
                k = struct.unpack('>H', payload[:2])[0]
                if k != len(payload) - 2 or k == 0 or k > 512 or (k < 512 and len(data) + k != size):
                    problem = 'block %d' % k
                data += payload[2:]
                expected = {6, 7} if len(data) < size else {7}
            elif function == 7:
                crc = struct.unpack('>I', payload[:4])[0]
                if len(data) != size:
                    problem = 'size %d of %d' % (len(data), size)
                elif crc != zlib.crc32(bytes(data)) & 0xFFFFFFFF:
                    problem = 'crc32'
                expected = {8}
            elif function == 8:
                if struct.unpack('>I', payload[:4])[0] != 0x50A:
                    problem = 'finish value'
                expected = set()
            if problem and not failed:
                failed = problem
                with lock:
                    state['error'] = problem
            fault = faults.get(index)
            if fault is not None:
                kind, value = fault
                if kind == 'close':
                    return
                if kind == 'silent':
                    continue
                if kind == 'short':
                    self.wfile.write(reply(function, 0, 3))
                    continue
                if kind == 'status':
                    self.wfile.write(reply(function, value))
                    continue
            self.wfile.write(reply(function, 1 if problem else 0))
            if function == 8 and not failed:
                with lock:
                    state['file'] = '%s %d %08x' % (name, size, zlib.crc32(bytes(data)) & 0xFFFFFFFF)
                    state['data'] = bytes(data)
                    state['error'] = None


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--host', default='127.0.0.1')
    parser.add_argument('--port', type=int, default=0)
    parser.add_argument('--fault', action='append', default=[])
    args = parser.parse_args()
    faults = {}
    for text in args.fault:
        kind, _, rest = text.partition('@')
        at, _, value = rest.partition('=')
        faults[int(at)] = (kind, int(value) if value else 0)
    server = Server((args.host, args.port), Handler)
    server.faults = faults
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print('ready %d' % server.server_address[1], flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        with lock:
            if words[0] == 'frames':
                print('ok ' + ' '.join(state['frames']), flush=True)
            elif words[0] == 'file':
                if state['error']:
                    print('error ' + state['error'], flush=True)
                elif state['file']:
                    print('ok ' + state['file'], flush=True)
                else:
                    print('none', flush=True)
            elif words[0] == 'save' and len(words) > 1:
                if state['file']:
                    with open(words[1], 'wb') as out:
                        out.write(state['data'])
                    print('ok', flush=True)
                else:
                    print('none', flush=True)
            elif words[0] == 'quit':
                break
            else:
                print('error unknown command', flush=True)
    server.shutdown()


if __name__ == '__main__':
    main()
