#!/usr/bin/python3
"""A serial fingerprint reader on a pty, for the tests: Modbus RTU framing as
unit 9 (function 04 reads the reader's check register, function 06 writes
its command registers), written from the reader's frame table. It answers
the reader check, the data check, deletions and enrolments, and sends match
frames when told.

    fingerprint_double.py TTY

Prints "ready" once the line is open. Commands on standard input, each
answered by one line:
    enrol MODE        how enrolments are answered from now on: ok (register
                      mode, place again twice, then the echo), fail (register
                      mode, then 99 99), exception (an exception answer),
                      silent (nothing)
    match N           sends the match frame of finger N (decimal, or 0x...)
    datacheck MODE    ok (the echo) or bad (register 6 reads 2)
    delete MODE       ok (the echo), bad (a refusal) or silent
    mute / unmute     no answer to anything while muted
    frames            the frames received so far, hex, blank-separated
    fingers           the fingers the reader holds, blank-separated
    clear             forgets the frames received
    quit
"""
import os
import sys
import time

from line_double import open_raw_line, serve_line

UNIT = 0x09


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def framed(body):
    check = crc16(body)
    return bytes(body) + bytes([check & 0xFF, check >> 8])


class Double:
    def __init__(self, path):
        self.fd = open_raw_line(path, speed=None)
        self.buffer = bytearray()
        self.frames = []
        self.fingers = set()
        self.enrol_mode = 'ok'
        self.datacheck_mode = 'ok'
        self.delete_mode = 'ok'
        self.muted = False

    def send(self, data, pause=0.0):
        if pause:
            time.sleep(pause)
        os.write(self.fd, data)

    def handle(self):
        while len(self.buffer) >= 8:
            if self.buffer[0] != UNIT:
                del self.buffer[0]
                continue
            frame = bytes(self.buffer[:8])
            if crc16(frame[:6]) != frame[6] | (frame[7] << 8):
                del self.buffer[0]
                continue
            del self.buffer[:8]
            self.frames.append(frame.hex())
            if not self.muted:
                self.answer(frame)

    def answer(self, frame):
        function, register = frame[1], (frame[2] << 8) | frame[3]
        value = (frame[4] << 8) | frame[5]
        if function == 0x04:
            self.send(framed(bytes([UNIT, 0x04, 0x02, 0x00, 0x00])))
        elif function == 0x06 and register == 6:
            self.send(frame if self.datacheck_mode == 'ok' else framed(bytes([UNIT, 0x06, 0x00, 0x06, 0x00, 0x02])))
        elif function == 0x06 and register == 2:
            self.delete(frame, value)
        elif function == 0x06 and register == 3:
            self.enrol(frame, value)

    def delete(self, frame, value):
        if self.delete_mode == 'silent':
            return
        if self.delete_mode == 'bad':
            self.send(framed(bytes([UNIT, 0x86, 0x00, 0x02, 0x00, 0x07])))
            return
        if value == 0xFFFF:
            self.fingers.clear()
        else:
            self.fingers.discard(value)
        self.send(frame)

    def enrol(self, frame, value):
        progress1 = framed(bytes([UNIT, 0x06, 0x00, 0x03, 0x00, 0x00]))
        progress2 = framed(bytes([UNIT, 0x06, 0x00, 0x03, 0x80, 0x00]))
        if self.enrol_mode == 'ok':
            self.send(progress1, 0.1)
            self.send(progress2, 0.3)
            self.send(progress2, 0.3)
            self.fingers.add(value)
            self.send(frame, 0.3)
        elif self.enrol_mode == 'fail':
            self.send(progress1, 0.1)
            self.send(framed(bytes([UNIT, 0x06, 0x00, 0x03, 0x99, 0x99])), 0.3)
        elif self.enrol_mode == 'exception':
            self.send(framed(bytes([UNIT, 0x86, 0x03])), 0.1)

    def command(self, line):
        words = line.split()
        if not words:
            return 'error empty'
        name = words[0]
        if name == 'enrol':
            self.enrol_mode = words[1]
        elif name == 'match':
            number = int(words[1], 0)
            self.send(framed(bytes([UNIT, 0x04, 0x02, (number >> 8) & 0xFF, number & 0xFF])))
        elif name == 'datacheck':
            self.datacheck_mode = words[1]
        elif name == 'delete':
            self.delete_mode = words[1]
        elif name == 'mute':
            self.muted = True
        elif name == 'unmute':
            self.muted = False
        elif name == 'frames':
            return 'ok ' + ' '.join(self.frames)
        elif name == 'fingers':
            return 'ok ' + ' '.join(str(f) for f in sorted(self.fingers))
        elif name == 'clear':
            self.frames = []
        elif name == 'quit':
            sys.exit(0)
        else:
            return 'error unknown command'
        return 'ok'


def main():
    serve_line(Double(sys.argv[1]))


if __name__ == '__main__':
    main()
