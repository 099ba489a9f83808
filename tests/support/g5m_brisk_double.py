#!/usr/bin/env python3
"""The test double of the maker's G5M and Brisk controllers: one
bit-addressed memory served as

  g5m_brisk_double.py tcp PORT        the G5M/Brisk monitor over TCP on 127.0.0.1
                                      (PORT 0: a free one; prints "ready PORT")
  g5m_brisk_double.py brisk TTY [N]   the Brisk serial protocol at station N (1) on a
                                      pseudo-terminal (prints "ready")

All fields are little-endian. Control lines on standard input, one answer line each:
  get w ADDR | get b ADDR       the word (16 bits from bit ADDR) or the bit at ADDR
  set w ADDR V | set b ADDR V   change them
  requests                      "ok C C ..." the commands seen (hex) since the last time
  fault NAME [N]                the next N answers (1) carry the fault: crc, length,
                                itemcount, echo, short, split, silence
"""
import os
import select
import socket
import struct
import sys
import time

from line_double import FaultCounts, open_raw_line


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


class Memory:
    def __init__(self):
        self.bits = {}

    def bit(self, address):
        return self.bits.get(address, 0)

    def read(self, address, count):
        out = bytearray((count + 7) // 8)
        for i in range(count):
            if self.bit(address + i):
                out[i // 8] |= 1 << (i % 8)
        return bytes(out)

    def write_packed(self, address, count, data):
        for i in range(count):
            self.bits[address + i] = (data[i // 8] >> (i % 8)) & 1 if i // 8 < len(data) else 0

    def write_bytes(self, address, data):
        for i, b in enumerate(data):
            self.bits[address + i] = 1 if b else 0


class Double(FaultCounts):
    def __init__(self, station=1):
        self.memory = Memory()
        self.faults = {}
        self.seen = []
        self.station = station
        self.buffer = b''

    def command(self, line):
        words = line.split()
        if words[0] == 'get':
            address = int(words[2], 0)
            if words[1] == 'w':
                return 'ok %d' % int.from_bytes(self.memory.read(address, 16), 'little')
            return 'ok %d' % self.memory.bit(address)
        if words[0] == 'set':
            address, value = int(words[2], 0), int(words[3], 0)
            if words[1] == 'w':
                self.memory.write_packed(address, 16, value.to_bytes(2, 'little'))
            else:
                self.memory.bits[address] = 1 if value else 0
            return 'ok'
        if words[0] == 'requests':
            seen, self.seen = self.seen, []
            return 'ok' + ''.join(' %02x' % c for c in seen)
        if words[0] == 'fault':
            self.faults[words[1]] = int(words[2]) if len(words) > 2 else 1
            return 'ok'
        return 'error unknown command'

    # The G5M monitor: a 22-byte header, then write data.
    def g5m_answer(self, frame):
        command = frame[8]
        address, bits = struct.unpack_from('<II', frame, 14)
        self.seen.append(command)
        header = bytearray(frame[:22])
        if command == 2:
            data = frame[22:]
            if len(data) == bits:
                self.memory.write_bytes(address, data)
            else:
                self.memory.write_packed(address, bits, data)
            header[8] = 6
            answer = bytearray(header[:9])
        else:
            header[8] = 2
            if self.take('echo'):
                struct.pack_into('<I', header, 14, address + 16)
            answer = header + self.memory.read(address, bits)
        struct.pack_into('<H', answer, 0, len(answer))
        answer = bytes(answer)
        if self.take('length'):
            answer += b'\0'
        if self.take('short'):
            answer = answer[:-1]
        return answer

    # Brisk: station, command, item count, items (address, bits), data, CRC.
    def brisk_answer(self, frame):
        station, command, count = frame[0], frame[1], struct.unpack_from('<I', frame, 2)[0]
        self.seen.append(command)
        if command == 0x42:
            address, bits = struct.unpack_from('<II', frame, 6)
            data = frame[14:-2]
            if len(data) == bits:
                self.memory.write_bytes(address, data)
            else:
                self.memory.write_packed(address, bits, data)
            body = bytes([station, 0x42])
        else:
            items = count + 1 if self.take('itemcount') else count
            body = bytearray([station, 0x41]) + struct.pack('<I', items)
            for i in range(count):
                address, bits = struct.unpack_from('<II', frame, 6 + 8 * i)
                echoed = address + 16 if self.take('echo') else address
                body += struct.pack('<II', echoed, bits)
                body += bytes([self.memory.bit(address)]) if bits == 1 else self.memory.read(address, bits)
            body = bytes(body)
        answer = body + crc16(body)
        if self.take('crc'):
            answer = answer[:-1] + bytes([answer[-1] ^ 0x5A])
        if self.take('short'):
            answer = answer[:-1]
        return answer


def send(double, write, answer):
    if double.take('silence'):
        return
    if double.take('split') and len(answer) > 4:
        write(answer[:4])
        time.sleep(0.05)
        answer = answer[4:]
    write(answer)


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
                clients[client] = b''
            elif r is sys.stdin:
                line = sys.stdin.readline()
                if not line:
                    return
                try:
                    print(double.command(line), flush=True)
                except (KeyError, IndexError, ValueError) as e:
                    print('error %s' % e, flush=True)
            else:
                data = r.recv(4096)
                if not data:
                    del clients[r]
                    r.close()
                    continue
                clients[r] += data
                while len(clients[r]) >= 22:
                    total = struct.unpack_from('<H', clients[r], 0)[0]
                    if total < 22 or len(clients[r]) < total:
                        break
                    frame, clients[r] = clients[r][:total], clients[r][total:]
                    send(double, r.sendall, double.g5m_answer(frame))


def serve_brisk(double, path):
    fd = open_raw_line(path)
    print('ready', flush=True)
    while True:
        ready, _, _ = select.select([fd, sys.stdin], [], [], 0.02)
        if fd in ready:
            double.buffer += os.read(fd, 4096)
            # A read is whole at 8 bytes an item plus 8; a write once the line is quiet.
            b = double.buffer
            if len(b) >= 6 and b[1] == 0x41:
                need = 8 * (struct.unpack_from('<I', b, 2)[0] + 1)
                if len(b) < need:
                    continue
                frame, double.buffer = b[:need], b[need:]
                if frame[0] == double.station and crc16(frame[:-2]) == frame[-2:]:
                    send(double, lambda a: os.write(fd, a), double.brisk_answer(frame))
            continue
        if double.buffer:
            # A frame is whole once the line is quiet and its CRC holds.
            frame, double.buffer = double.buffer, b''
            if len(frame) >= 16 and frame[0] == double.station and crc16(frame[:-2]) == frame[-2:]:
                send(double, lambda b: os.write(fd, b), double.brisk_answer(frame))
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line:
                return
            try:
                print(double.command(line), flush=True)
            except (KeyError, IndexError, ValueError) as e:
                print('error %s' % e, flush=True)


def main():
    if sys.argv[1] == 'tcp':
        serve_tcp(Double(), int(sys.argv[2]))
    else:
        serve_brisk(Double(int(sys.argv[3]) if len(sys.argv) > 3 else 1), sys.argv[2])


if __name__ == '__main__':
    main()
