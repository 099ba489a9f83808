#!/usr/bin/python3
"""PC-tool link client, written from the protocol table of the transfer
library's README (independently of the panel's code).

  pclink_client.py (--tcp HOST:PORT | --serial TTY) [--user N] [--password PW]
                   [--no-auth] COMMAND [ARGS]
  pclink_client.py frame TYPE JSON        print one frame as hex, no link

Commands: hello | download FILE [--kind project|firmware] [--kill-after N]
  [--bad-crc] | upload OUT | fetch logs|history [--name FILE --out OUT]
  (without a name: one "file NAME SIZE" line each) | clock "yyyy-MM-dd hh:mm:ss" | factory | stop |
  start | raw HEX (send bytes, report whether the link closes) |
  tunnel COM [--baud N] [--listen PORT] (lends the panel's serial port COM 1..3
  and serves it on 127.0.0.1:PORT, 0 any free one, printed as "tunnel HOST
  PORT": the bytes of one TCP connection go to the port and the port's bytes
  come back; the connection's end closes the tunnel with END, whose result
  is printed, as is the panel's own closing result).
Each answer is printed on a line: "hello {json}", "auth CODE", "result CODE
TEXT", "closed"; the exit status is 0 when the last result was 0.
"""
import argparse
import base64
import hashlib
import hmac
import json
import os
import select
import socket
import struct
import sys
import termios
import time
import tty
import zlib

TYPES = {"HELLO": 0x01, "AUTH": 0x02, "PUT": 0x03, "DATA": 0x04, "GET": 0x05,
         "FETCH": 0x06, "CLOCK": 0x07, "FACTORY": 0x08, "UPLOADSETTING": 0x09,
         "STOP": 0x0A, "START": 0x0B, "TUNNEL": 0x0C, "END": 0x0D,
         "DISCOVER": 0x10, "RESULT": 0x80, "HELLOANSWER": 0x81}
MAX_FRAME = 61440
LOGON_ANSWER_S = 120
CHUNK = 32768


def frame(ftype, payload=b"", flags=0):
    head = b"VP" + struct.pack("<BBI", ftype, flags, len(payload)) + payload
    return head + struct.pack("<I", zlib.crc32(head) & 0xFFFFFFFF)


class Closed(Exception):
    pass


class Link:
    def __init__(self, args):
        self.buf = b""
        if args.tcp:
            host, port = args.tcp.rsplit(":", 1)
            self.sock = socket.create_connection((host, int(port)), timeout=60)
            self.fd = self.sock.fileno()
        else:
            self.sock = None
            self.fd = os.open(args.serial, os.O_RDWR | os.O_NOCTTY)
            tty.setraw(self.fd)
            attrs = termios.tcgetattr(self.fd)
            attrs[4] = attrs[5] = termios.B115200
            termios.tcsetattr(self.fd, termios.TCSANOW, attrs)

    def send(self, data):
        view = memoryview(data)
        while view:
            try:
                n = os.write(self.fd, view)
            except (BrokenPipeError, ConnectionResetError):
                raise Closed()
            view = view[n:]

    def read_some(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            raise TimeoutError()
        try:
            data = os.read(self.fd, 65536)
        except (ConnectionResetError, OSError):
            raise Closed()
        if not data:
            raise Closed()
        self.buf += data

    def read_frame(self, timeout=60):
        while True:
            if len(self.buf) >= 8:
                length = struct.unpack_from("<I", self.buf, 4)[0]
                whole = 8 + length + 4
                if len(self.buf) >= whole:
                    body, crc = self.buf[:8 + length], struct.unpack_from("<I", self.buf, 8 + length)[0]
                    self.buf = self.buf[whole:]
                    if body[:2] != b"VP" or zlib.crc32(body) & 0xFFFFFFFF != crc:
                        raise SystemExit("bad frame from the panel")
                    return body[2], body[8:]
            self.read_some(timeout)

    def take_frame(self):
        """A whole frame already read, or None."""
        if len(self.buf) < 8:
            return None
        length = struct.unpack_from("<I", self.buf, 4)[0]
        if len(self.buf) < 8 + length + 4:
            return None
        return self.read_frame(0)

    def request(self, ftype, obj=None):
        self.send(frame(ftype, json.dumps(obj).encode() if obj is not None else b""))
        return self.result()

    def result(self):
        ftype, payload = self.read_frame()
        answer = json.loads(payload)
        print("result %d %s" % (answer["code"], answer.get("text", "")), flush=True)
        return answer


def proof(password, user_entry, nonce):
    salt = base64.b64decode(user_entry["salt"])
    key = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, user_entry["iterations"], 32)
    return hmac.new(key, nonce, hashlib.sha256).hexdigest()


def logon(link, args):
    link.send(frame(TYPES["HELLO"]))
    ftype, payload = link.read_frame()
    hello = json.loads(payload)
    print("hello " + json.dumps(hello, sort_keys=True), flush=True)
    if args.no_auth:
        return hello
    entry = hello["users"][args.user]
    p = proof(args.password, entry, bytes.fromhex(hello["nonce"])) if entry["state"] == "set" else ""
    link.send(frame(TYPES["AUTH"], json.dumps({"user": args.user, "proof": p}).encode()))
    # The panel may ask its operator, after a question open before this one.
    _, payload = link.read_frame(timeout=LOGON_ANSWER_S)
    code = json.loads(payload)["code"]
    print("auth %d" % code, flush=True)
    if code != 0 and not args.go_on:
        sys.exit(1)
    if args.pause_after_logon:
        print("paused", flush=True)
        time.sleep(args.pause_after_logon)
    return hello


def download(link, args):
    data = open(args.file, "rb").read()
    crc = zlib.crc32(data) & 0xFFFFFFFF
    if args.bad_crc:
        crc ^= 1
    if link.request(TYPES["PUT"], {"kind": args.kind, "size": len(data), "crc": crc})["code"] != 0:
        return 1
    sent = 0
    while sent < len(data):
        piece = data[sent:sent + CHUNK]
        if args.kill_after is not None and sent + len(piece) > args.kill_after:
            link.send(frame(TYPES["DATA"], piece[:max(0, args.kill_after - sent)])[:-4])
            os._exit(3)
        link.send(frame(TYPES["DATA"], piece))
        sent += len(piece)
        if args.pause_after is not None and sent >= args.pause_after:
            print("paused", flush=True)
            time.sleep(args.pause_seconds)
            args.pause_after = None
    return link.result()["code"]


def receive_file(link, answer):
    out = b""
    while True:
        ftype, payload = link.read_frame()
        if ftype == TYPES["DATA"]:
            out += payload
        else:
            break
    if len(out) != answer["size"] or zlib.crc32(out) & 0xFFFFFFFF != answer["crc"]:
        return None
    return out


def fetch(link, args):
    request = {"what": args.what}
    if args.name is not None:
        request["name"] = args.name
    answer = link.request(TYPES["FETCH"], request)
    if answer["code"] != 0:
        return answer["code"]
    if args.name is None:
        for entry in answer["files"]:
            print("file %s %d" % (entry["name"], entry["size"]), flush=True)
        return 0
    out = receive_file(link, answer)
    if out is None:
        print("result 6 fetch mismatch", flush=True)
        return 6
    open(args.out, "wb").write(out)
    print("result 0 fetched %d" % len(out), flush=True)
    return 0


def upload(link, args):
    answer = link.request(TYPES["GET"], {"kind": "project"})
    if answer["code"] != 0:
        return answer["code"]
    out = b""
    while True:
        ftype, payload = link.read_frame()
        if ftype == TYPES["DATA"]:
            out += payload
        else:
            break
    if len(out) != answer["size"] or zlib.crc32(out) & 0xFFFFFFFF != answer["crc"]:
        print("result 6 upload mismatch", flush=True)
        return 6
    open(args.out, "wb").write(out)
    print("result 0 uploaded %d" % len(out), flush=True)
    return 0


def raw(link, args):
    link.send(bytes.fromhex(args.hex))
    try:
        while True:
            ftype, payload = link.read_frame(timeout=5)
            print("frame %02x %s" % (ftype, payload.decode(errors="replace")), flush=True)
    except Closed:
        print("closed", flush=True)
        return 0
    except TimeoutError:
        print("open", flush=True)
        return 1


def tunnel(link, args):
    request = {"port": args.com, "baud": args.baud}
    answer = link.request(TYPES["TUNNEL"], request)
    if answer["code"] != 0:
        return answer["code"]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.listen))
    listener.listen(1)
    print("tunnel 127.0.0.1 %d" % listener.getsockname()[1], flush=True)
    conn = None
    while True:
        waiting = [link.fd] + ([conn] if conn else [listener])
        ready, _, _ = select.select(waiting, [], [], 1.0)
        if listener in ready and conn is None:
            conn, _ = listener.accept()
            listener.close()
        if conn is not None and conn in ready:
            data = conn.recv(65536)
            if not data:
                conn.close()
                link.send(frame(TYPES["END"]))
                while True:
                    ftype, payload = link.read_frame()
                    if ftype == TYPES["RESULT"]:
                        return print_result(payload)
            link.send(frame(TYPES["DATA"], data))
        if link.fd in ready:
            link.read_some(0)
            while True:
                got = link.take_frame()
                if got is None:
                    break
                ftype, payload = got
                if ftype == TYPES["DATA"] and conn is not None:
                    conn.sendall(payload)
                elif ftype == TYPES["RESULT"]:
                    # The panel closed the tunnel: idle, or its port failed.
                    if conn is not None:
                        conn.close()
                    return print_result(payload)


def print_result(payload):
    answer = json.loads(payload)
    print("result %d %s" % (answer["code"], answer.get("text", "")), flush=True)
    return answer["code"]


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "frame":
        payload = sys.argv[3].encode() if len(sys.argv) > 3 else b""
        print(frame(TYPES[sys.argv[2].upper()], payload).hex())
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("--tcp")
    parser.add_argument("--serial")
    parser.add_argument("--user", type=int, default=2)
    parser.add_argument("--password", default="")
    parser.add_argument("--no-auth", action="store_true")
    # Goes on with the request after a refused AUTH (what the panel answers then).
    parser.add_argument("--go-on", action="store_true")
    # Reads the screen between the log-on and the request.
    parser.add_argument("--pause-after-logon", type=float, default=0)
    # Logs off (END) after the command, printing "end CODE".
    parser.add_argument("--end", action="store_true")
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("hello")
    d = sub.add_parser("download")
    d.add_argument("file")
    d.add_argument("--kind", default="project")
    d.add_argument("--kill-after", type=int)
    d.add_argument("--bad-crc", action="store_true")
    d.add_argument("--pause-after", type=int)
    d.add_argument("--pause-seconds", type=float, default=3.0)
    u = sub.add_parser("upload")
    u.add_argument("out")
    f = sub.add_parser("fetch")
    f.add_argument("what")
    f.add_argument("--name")
    f.add_argument("--out")
    c = sub.add_parser("clock")
    c.add_argument("time")
    sub.add_parser("factory")
    sub.add_parser("stop")
    sub.add_parser("start")
    t = sub.add_parser("tunnel")
    t.add_argument("com", type=int)
    t.add_argument("--baud", type=int, default=9600)
    t.add_argument("--listen", type=int, default=0)
    r = sub.add_parser("raw")
    r.add_argument("hex")
    p = sub.add_parser("put")
    p.add_argument("json")
    args = parser.parse_args()
    link = Link(args)
    code = run(link, args)
    if args.end and code != 9:
        try:
            link.send(frame(TYPES["END"]))
            _, payload = link.read_frame(timeout=10)
            print("end %d" % json.loads(payload)["code"], flush=True)
        except (Closed, TimeoutError):
            print("end closed", flush=True)
    return code


def run(link, args):
    try:
        if args.command == "raw":
            if not args.no_auth:
                logon(link, args)
            return raw(link, args)
        logon(link, args)
        if args.command == "hello":
            return 0
        if args.command == "download":
            return download(link, args)
        if args.command == "upload":
            return upload(link, args)
        if args.command == "fetch":
            return fetch(link, args)
        if args.command == "tunnel":
            return tunnel(link, args)
        if args.command == "put":
            link.send(frame(TYPES["PUT"], args.json.encode()))
            return link.result()["code"]
        if args.command == "clock":
            return link.request(TYPES["CLOCK"], {"time": args.time})["code"]
        if args.command in ("factory", "stop", "start"):
            return link.request(TYPES[args.command.upper()])["code"]
    except Closed:
        print("closed", flush=True)
        return 9
    return 0


if __name__ == "__main__":
    sys.exit(main())
