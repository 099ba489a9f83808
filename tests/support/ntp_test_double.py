"""A time server double for the NTP client's tests: answers SNTP requests on
127.0.0.1 (a free port, printed as "ready <port>") with a transmit time the
test sets, or with the fault asked for on standard input.

Commands (one answer line each):
  seconds HEX       the transmit seconds (since 1900) of the next answers
  fault NAME N      the next N answers carry fault NAME: short (47 bytes),
                    client (mode 3), unsynchronised (stratum 0, "RATE"),
                    alarm (leap indicator 3), originate (not the request's),
                    zero (transmit time 0), stranger (sent from 127.0.0.2),
                    silent (no answer)
  count             requests seen so far
"""
import os
import select
import socket
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_double import FaultCounts  # noqa: E402


class TimeDouble(FaultCounts):
    def __init__(self):
        self.faults = {}
        self.seconds = 0xE93C7F00
        self.count = 0
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(('127.0.0.1', 0))
        self.stranger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.stranger.bind(('127.0.0.2', 0))

    def answer(self, request):
        mode = 3 if self.take('client') else 4
        leap = 3 if self.take('alarm') else 0
        stratum = 0 if self.take('unsynchronised') else 2
        reference = b'RATE' if stratum == 0 else b'LOCL'
        originate = request[40:48] if len(request) >= 48 else bytes(8)
        if self.take('originate'):
            originate = bytes(b ^ 0xFF for b in originate)
        transmit = struct.pack('>II', self.seconds, 0x80000000)
        if self.take('zero'):
            transmit = bytes(8)
        packet = struct.pack('>BBbb', (leap << 6) | (4 << 3) | mode, stratum, 4, -20)
        packet += bytes(8) + reference + transmit + originate + transmit + transmit
        return packet[:47] if self.take('short') else packet

    def datagram(self):
        request, peer = self.sock.recvfrom(1024)
        self.count += 1
        if self.take('silent'):
            return
        sender = self.stranger if self.take('stranger') else self.sock
        sender.sendto(self.answer(request), peer)

    def command(self, line):
        words = line.split()
        if not words:
            return 'error'
        if words[0] == 'seconds':
            self.seconds = int(words[1], 16)
        elif words[0] == 'fault':
            self.faults[words[1]] = int(words[2])
        elif words[0] == 'count':
            return 'count %d' % self.count
        else:
            return 'error'
        return 'ok'


def main():
    double = TimeDouble()
    print('ready %d' % double.sock.getsockname()[1], flush=True)
    while True:
        readable, _, _ = select.select([sys.stdin, double.sock], [], [])
        if double.sock in readable:
            double.datagram()
        if sys.stdin in readable:
            line = sys.stdin.readline()
            if not line:
                return
            try:
                print(double.command(line), flush=True)
            except (IndexError, ValueError):
                print('error', flush=True)


if __name__ == '__main__':
    main()
