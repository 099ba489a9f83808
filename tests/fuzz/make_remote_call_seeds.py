#!/usr/bin/env python3
"""Seeds of the remote-call, channel-frame and resource-file fuzz targets.

    make_remote_call_seeds.py [runtime.bin ...]

Writes tests/fuzz/corpus/remote_call and channel_frames from the wire forms;
the runtime.bin files given (project builder output) are copied to
corpus/resource_file. Each remote-call and channel seed starts with the byte
that chooses the piece size.
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def remote_packet(packet):
    return struct.pack("<I", len(packet)) + packet


def named_call(name, payload):
    field = name.encode() + b"\0" * (32 - len(name))
    return bytes([7, 16]) + field + struct.pack("<i", len(payload)) + payload


def channel_frame(name, payload):
    text = name.encode("utf-16-be")
    body = struct.pack(">I", len(text)) + text + struct.pack(">I", len(payload)) + payload
    return struct.pack(">I", len(body)) + body


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def main():
    status = remote_packet(bytes([7, 208]))
    call = remote_packet(named_call("setTagValue", b"\x01\x00\x00\x00\x2a\x00"))
    write("remote_call", "status_whole", b"\x60" + status)
    write("remote_call", "call_in_bytes", b"\x00" + call)
    write("remote_call", "two_calls", b"\x07" + call + status + call)
    write("remote_call", "length_too_large", b"\x03" + struct.pack("<I", 61441) + b"\x07\x10")
    write("remote_call", "payload_length_off", b"\x10" + remote_packet(named_call("x", b"abc")[:-1] + b"\x00\x00"))

    hide = channel_frame("hide_dlgLoader", b"")
    write("channel_frames", "hide_whole", b"\x3c" + hide)
    write("channel_frames", "two_in_bytes", b"\x00" + hide + channel_frame("openControlPanel", b"\x01\x02"))
    write("channel_frames", "null_payload", b"\x05" + struct.pack(">I", 8) + struct.pack(">I", 0) + b"\xff\xff\xff\xff")
    write("channel_frames", "trailing_bytes", b"\x02" + struct.pack(">I", 9) + struct.pack(">II", 0, 0) + b"!")

    for index, path in enumerate(sys.argv[1:]):
        target = os.path.join(HERE, "corpus", "resource_file")
        os.makedirs(target, exist_ok=True)
        shutil.copyfile(path, os.path.join(target, "builder_%d.bin" % index))


if __name__ == "__main__":
    main()
