#!/usr/bin/python3
"""A client of the panel's debug-log stream for the tests: connects to HOST
PORT, says "ready" (or "refused <reason>" and ends), then writes one JSON line
per packet: its length field, type, payload size, the payload's first 64
characters and the milliseconds since the connection; "closed <ms>" when the
server ends the connection. "quit" on stdin closes it from this side."""
import json
import select
import socket
import struct
import sys
import time

host, port = sys.argv[1], int(sys.argv[2])
try:
    sock = socket.create_connection((host, port), timeout=5)
except OSError as error:
    print("refused", error, flush=True)
    sys.exit(0)
sock.setblocking(False)
start = time.monotonic()
print("ready", flush=True)
buffer = b""
while True:
    readable, _, _ = select.select([sock, sys.stdin], [], [], 1.0)
    if sys.stdin in readable:
        if sys.stdin.readline().strip() in ("quit", ""):
            sock.close()
            sys.exit(0)
    if sock not in readable:
        continue
    try:
        data = sock.recv(65536)
    except BlockingIOError:
        continue
    except OSError:
        data = b""
    if not data:
        print("closed", int((time.monotonic() - start) * 1000), flush=True)
        sys.exit(0)
    buffer += data
    while len(buffer) >= 4:
        length, kind = struct.unpack("<HH", buffer[:4])
        if length < 4 or len(buffer) < length:
            break
        payload = buffer[4:length]
        buffer = buffer[length:]
        print(json.dumps({"length": length, "type": kind, "size": len(payload),
                          "head": payload[:64].decode("utf-8", "replace"),
                          "at": int((time.monotonic() - start) * 1000)}), flush=True)
