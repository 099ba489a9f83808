#!/usr/bin/python3
"""The board's IoT module, as the panel's IoT link meets it: a UDP socket on
127.0.0.1 that exchanges "VI" frames with the panel.

    iot_module_double.py [MODULE_PORT]     (0 or none: a free port)

Prints "ready PORT" (the module's port) and answers one line for each
command line of standard input:
    panel PORT                 the panel's port frames go to            -> ok
    send SEQ CMD FLAGS HEX     one frame (numbers may be 0x...; HEX - for
                               no payload)                              -> ok
    other SEQ CMD FLAGS HEX    the same frame from another port         -> ok
    raw HEX                    a datagram as it stands                  -> ok
    junk N                     a frame with an N-byte payload, its length
                               field cut to 16 bits (N over 65507: sent
                               as far as the kernel allows)            -> ok SIZE | error
    next [MS]                  the oldest frame from the panel not yet
                               taken, waiting up to MS (1000)          -> frame SEQ CMD FLAGS HEX | none
    bad                        datagrams from the panel that were no
                               whole frame                              -> bad N
Ends with standard input."""
import queue
import socket
import struct
import sys
import threading
import zlib

VERSION = 1


def encode(seq, cmd, flags, payload):
    head = b'VI' + struct.pack('<BBHHH', VERSION, flags, seq, cmd, len(payload) & 0xFFFF)
    body = head + payload
    return body + struct.pack('<I', zlib.crc32(body) & 0xFFFFFFFF)


def decode(data):
    """(seq, cmd, flags, payload) of a whole frame, else None."""
    if len(data) < 14 or data[:2] != b'VI' or data[2] != VERSION:
        return None
    flags, seq, cmd, length = struct.unpack_from('<BHHH', data, 3)
    if 14 + length != len(data):
        return None
    if struct.unpack_from('<I', data, 10 + length)[0] != zlib.crc32(data[:10 + length]) & 0xFFFFFFFF:
        return None
    return seq, cmd, flags, data[10:10 + length]


class Module:
    def __init__(self, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(('127.0.0.1', port))
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
        self.panel = None
        self.frames = queue.Queue()
        self.bad = 0
        threading.Thread(target=self.receive, daemon=True).start()

    def receive(self):
        while True:
            data, _ = self.sock.recvfrom(70000)
            frame = decode(data)
            if frame is None:
                self.bad += 1
            else:
                self.frames.put(frame)

    def frame_of(self, words):
        seq, cmd, flags = (int(w, 0) for w in words[1:4])
        payload = bytes.fromhex(words[4]) if len(words) > 4 and words[4] != '-' else b''
        return encode(seq, cmd, flags, payload)

    def command(self, line):
        words = line.split()
        verb = words[0]
        if verb == 'panel':
            self.panel = ('127.0.0.1', int(words[1]))
            return 'ok'
        if verb == 'send':
            self.sock.sendto(self.frame_of(words), self.panel)
            return 'ok'
        if verb == 'other':
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as other:
                other.bind(('127.0.0.1', 0))
                other.sendto(self.frame_of(words), self.panel)
            return 'ok'
        if verb == 'raw':
            self.sock.sendto(bytes.fromhex(words[1]), self.panel)
            return 'ok'
        if verb == 'junk':
            data = encode(0, 0xCA13, 2, bytes(int(words[1])))
            try:
                self.sock.sendto(data, self.panel)
            except OSError as e:
                return 'error %s' % e
            return 'ok %d' % len(data)
        if verb == 'next':
            wait = int(words[1]) if len(words) > 1 else 1000
            try:
                seq, cmd, flags, payload = self.frames.get(timeout=wait / 1000.0)
            except queue.Empty:
                return 'none'
            return 'frame %d 0x%04X %d %s' % (seq, cmd, flags, payload.hex().upper() or '-')
        if verb == 'bad':
            return 'bad %d' % self.bad
        return 'error unknown command %s' % verb


def main():
    module = Module(int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    print('ready %d' % module.sock.getsockname()[1], flush=True)
    for line in sys.stdin:
        if not line.strip():
            continue
        try:
            print(module.command(line), flush=True)
        except (ValueError, IndexError, OSError) as e:
            print('error %s' % e, flush=True)


if __name__ == '__main__':
    main()
