#!/usr/bin/python3
"""A serial label or receipt printer on a pty, for the tests: it keeps every
byte the panel sends, with the moment each arrived, and answers the status
request 10 04 02 with a status byte chosen by the test (none when silent).

    serial_printer_double.py TTY

Prints "ready" once the line is open. Commands on standard input, each
answered by one line:
    bytes             all bytes received so far, hex ("ok HEX")
    count             how many bytes ("ok N")
    wait N [MS]       waits up to MS (default 10000) until N bytes came ("ok N")
    quiet MS          waits until no byte came for MS ("ok N")
    marks HEX         the arrival of each occurrence of a byte sequence, in ms
                      since the first byte received ("ok T1 T2 ...")
    status HEX        the byte answered to the next status requests (default 00)
    silent            no answer to status requests from now on
    requests          how many status requests came ("ok N")
    clear             forgets what was received
    quit
"""
import os
import sys
import time

from line_double import open_raw_line, serve_line

STATUS_REQUEST = bytes([0x10, 0x04, 0x02])


class Double:
    def __init__(self, path):
        self.fd = open_raw_line(path, speed=None)
        self.buffer = bytearray()
        self.received = bytearray()
        self.arrivals = []          # (offset of a chunk's first byte, seconds)
        self.status = bytes([0x00])
        self.requests = 0
        self.scanned = 0

    def handle(self):
        now = time.monotonic()
        self.arrivals.append((len(self.received), now))
        self.received += self.buffer
        self.buffer = bytearray()
        while True:
            at = self.received.find(STATUS_REQUEST, self.scanned)
            if at < 0:
                self.scanned = max(self.scanned, len(self.received) - len(STATUS_REQUEST) + 1)
                return
            self.scanned = at + len(STATUS_REQUEST)
            self.requests += 1
            if self.status is not None:
                os.write(self.fd, self.status)

    def arrival_of(self, offset):
        when = None
        for start, moment in self.arrivals:
            if start <= offset:
                when = moment
            else:
                break
        return when

    def pump(self, seconds):
        """Reads the line for up to `seconds` (the serve loop is waiting on us)."""
        import select
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if ready:
            self.buffer += os.read(self.fd, 65536)
            self.handle()
            return True
        return False

    def command(self, line):
        words = line.split()
        if not words:
            return 'error empty'
        name = words[0]
        if name == 'bytes':
            return 'ok ' + self.received.hex()
        if name == 'count':
            return 'ok %d' % len(self.received)
        if name == 'wait':
            want = int(words[1])
            limit = time.monotonic() + (int(words[2]) if len(words) > 2 else 10000) / 1000.0
            while len(self.received) < want and time.monotonic() < limit:
                self.pump(0.05)
            return 'ok %d' % len(self.received)
        if name == 'quiet':
            gap = int(words[1]) / 1000.0
            while self.pump(gap):
                pass
            return 'ok %d' % len(self.received)
        if name == 'marks':
            pattern = bytes.fromhex(words[1])
            first = self.arrivals[0][1] if self.arrivals else 0.0
            times = []
            at = self.received.find(pattern)
            while at >= 0:
                times.append('%d' % round((self.arrival_of(at) - first) * 1000))
                at = self.received.find(pattern, at + 1)
            return 'ok ' + ' '.join(times)
        if name == 'status':
            self.status = bytes.fromhex(words[1])
            return 'ok'
        if name == 'silent':
            self.status = None
            return 'ok'
        if name == 'requests':
            return 'ok %d' % self.requests
        if name == 'clear':
            self.received = bytearray()
            self.arrivals = []
            self.scanned = 0
            return 'ok'
        if name == 'quit':
            sys.exit(0)
        return 'error unknown command'


def main():
    serve_line(Double(sys.argv[1]))


if __name__ == '__main__':
    main()
