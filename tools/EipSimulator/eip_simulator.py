#!/usr/bin/python3
"""A controller that serves tags by name over EtherNet/IP: the demo's "Tag PLC" and the
tests' peer. Written from the public description of the encapsulation protocol and CIP.

    eip_simulator.py [--port PORT] [--host ADDR] [--tags demo|test|none] [--pcap FILE]

Prints "ready PORT" once it listens (PORT 0 takes a free one). --pcap records every TCP
payload both ways in a capture file (made-up link, address and TCP headers), for tshark. Served:
  encapsulation   NOP, ListServices, ListIdentity, RegisterSession, UnRegisterSession,
                  SendRRData (unconnected) and SendUnitData (class-3 connected, sequence echoed)
  connection mgr  Forward Open (0x54), Large Forward Open (0x5B), Forward Close (0x4E),
                  Unconnected Send (0x52, the embedded request served as its own)
  tags            Read Tag (0x4C), Write Tag (0x4D), Read/Write Tag Fragmented (0x52/0x53),
                  Multiple Service Packet (0x0A); symbolic segments (0x91, UTF-8 or GB2312)
                  with element segments (0x28/0x29/0x2A); "Motor.Speed" is one name, and
                  "Recipe[5].Val" element 5 of the array "Recipe.Val"
  objects         Identity (class 1: Get Attribute All/Single), the symbol list (0x55 on
                  class 0x6B), tag monitor (0x56 on class 0x6D) and tag memory read (0x55 on
                  class 0xB8) with monitor ids and memory addresses per name
Types: BOOL SINT INT DINT LINT USINT UINT UDINT ULINT REAL LREAL BYTE WORD DWORD LWORD and
STRING (0xD0: a 16-bit length, then UTF-8 bytes), as scalars and arrays.

Commands on standard input, each answered by one line ("ok ..." or "error ..."):
    add NAME TYPE [DIM...]    a tag (dims for arrays: "add Arr DINT 4 5")
    set NAME[i] VALUE...      elements from flat index i (0 without brackets); STRING: the rest
                              of the line, \\xHH escapes allowed
    get NAME[i] [COUNT]       "ok V..." (STRING: the text)
    requests                  "ok N E..." with E = service/path/sequence/size of each CIP request
                              since the last call (e65/e66: register and unregister session),
                              sequence -1 when unconnected; clears the log
    clients                   "ok N": TCP clients connected
    connections               "ok N": class-3 connections open
    mute | unmute             answer no CIP request (the TCP session stays)
    late MS [N]               answer the next N connected requests (all: N 0) MS ms late; late 0 ends it
    status NAME CODE          reads and writes of NAME answer with general status CODE (0 clears)
    small [off]               grant at most 504 bytes a connection (larger: 0x01/0x0109 naming 504)
    refuse-open [off]         refuse every Forward Open (0x01/0x0113)
    drop                      close the link at the next fragment past the first (nothing stored)
    bad-count                 the next tag monitor reply names one item fewer
    garble [short|long|junk]  the next reply: truncated data, extra data, or broken MSP offsets
    quit
"""
import argparse
import os
import selectors
import socket
import struct
import sys
import time

TYPES = {
    'BOOL': (0xC1, 1, '<B'), 'SINT': (0xC2, 1, '<b'), 'INT': (0xC3, 2, '<h'), 'DINT': (0xC4, 4, '<i'),
    'LINT': (0xC5, 8, '<q'), 'USINT': (0xC6, 1, '<B'), 'UINT': (0xC7, 2, '<H'), 'UDINT': (0xC8, 4, '<I'),
    'ULINT': (0xC9, 8, '<Q'), 'REAL': (0xCA, 4, '<f'), 'LREAL': (0xCB, 8, '<d'), 'BYTE': (0xD1, 1, '<B'),
    'WORD': (0xD2, 2, '<H'), 'DWORD': (0xD3, 4, '<I'), 'LWORD': (0xD4, 8, '<Q'), 'STRING': (0xD0, 0, None),
}
CODES = {v[0]: k for k, v in TYPES.items()}
STRING_MAX = 1000
UCMM_MAX = 504
SMALL_MAX = 504

DEMO_TAGS = [('Counter', 'DINT', []), ('Speed', 'REAL', []), ('Name', 'STRING', []), ('Run', 'BOOL', []),
             ('Flags', 'DINT', [])]
TEST_TAGS = DEMO_TAGS + [
    ('Small', 'SINT', []), ('Short', 'INT', []), ('Long', 'LINT', []), ('Real2', 'LREAL', []),
    ('Byte', 'USINT', []), ('Word', 'UINT', []), ('Big', 'DINT', [1000]), ('Arr', 'DINT', [4, 5]),
    ('Motor.Speed', 'REAL', []), ('Nope', 'DINT', []), ('Secret', 'DINT', []), ('Recipe', 'DINT', [10]),
    ('Recipe.Val', 'DINT', [10]), ('Bits', 'BOOL', [8]), ('Text', 'STRING', []), ('\u6e29\u5ea6', 'DINT', []),
] + [('T%d' % i, 'DINT', []) for i in range(50)]


class Tag:
    def __init__(self, name, type_name, dims):
        self.name = name
        self.type_name = type_name
        self.code, self.size, self.fmt = TYPES[type_name]
        self.dims = dims
        self.count = 1
        for d in dims:
            self.count *= d
        self.string = type_name == 'STRING'
        self.data = b'' if self.string else bytearray(self.size * self.count)

    def element_offset(self, indices):
        if not indices:
            return 0
        if len(indices) != max(1, len(self.dims)) or not self.dims:
            return None
        flat = 0
        for i, d in zip(indices, self.dims):
            if i >= d:
                return None
            flat = flat * d + i
        return flat


class Connection:
    def __init__(self, client, ot_id, to_id, serial, vendor, orig_serial, size):
        self.client = client
        self.ot_id = ot_id
        self.to_id = to_id
        self.triad = (serial, vendor, orig_serial)
        self.size = size


class Client:
    def __init__(self, sock, number):
        self.sock = sock
        self.buf = b''
        self.session = 0
        self.staging = {}
        self.number = number
        self.seq_in = 1000
        self.seq_out = 5000


class Capture:
    """A pcap file of the TCP payloads: Ethernet, IPv4 and TCP headers made up around them."""

    def __init__(self, path, port):
        self.file = open(path, 'wb')
        self.port = port
        self.file.write(struct.pack('<IHHiIII', 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))

    def record(self, client, data, incoming):
        src_port, dst_port = (40000 + client.number, self.port) if incoming else (self.port, 40000 + client.number)
        seq = client.seq_in if incoming else client.seq_out
        ack = client.seq_out if incoming else client.seq_in
        tcp = struct.pack('>HHIIBBHHH', src_port, dst_port, seq, ack, 5 << 4, 0x18, 65535, 0, 0)
        ip = struct.pack('>BBHHHBBH4s4s', 0x45, 0, 20 + len(tcp) + len(data), 0, 0x4000, 64, 6, 0,
                         bytes([127, 0, 0, 2 if incoming else 1]), bytes([127, 0, 0, 1 if incoming else 2]))
        frame = b'\x02\0\0\0\0\x01' + b'\x02\0\0\0\0\x02' + b'\x08\x00' + ip + tcp + data
        now = time.time()
        self.file.write(struct.pack('<IIII', int(now), int((now % 1) * 1e6), len(frame), len(frame)) + frame)
        self.file.flush()
        if incoming:
            client.seq_in = (client.seq_in + len(data)) & 0xFFFFFFFF
        else:
            client.seq_out = (client.seq_out + len(data)) & 0xFFFFFFFF


class Simulator:
    def __init__(self, tags):
        self.tags = {}
        for name, type_name, dims in tags:
            self.add(name, type_name, dims)
        self.log = []
        self.mute = False
        self.late_ms = 0
        self.late_left = 0
        self.status = {}
        self.small = False
        self.refuse_open = False
        self.drop = False
        self.bad_count = False
        self.garble = None
        self.clients = []
        self.connections = {}
        self.next_session = 0x11000000
        self.next_conn = 0x20000000
        self.next_monitor = 1
        self.pending = []  # (due, client, frame)
        self.capture = None
        self.accepted = 0
        self.sel = selectors.DefaultSelector()

    def add(self, name, type_name, dims):
        self.tags[name] = Tag(name, type_name, dims)

    # ---------------------------------------------------------------- addresses
    def tag_address(self, tag):
        return 0x10000 + list(self.tags).index(tag.name) * 0x1000

    def tag_at(self, address):
        for tag in self.tags.values():
            base = self.tag_address(tag)
            if base <= address < base + 0x1000:
                return tag, address - base
        return None, 0

    # ---------------------------------------------------------------- paths
    def parse_path(self, path):
        """Symbolic path -> (tag, element index) or (None, general status)."""
        names = []
        indices = []
        i = 0
        while i < len(path):
            seg = path[i]
            if seg == 0x91:
                if i + 1 >= len(path):
                    return None, 0x04
                n = path[i + 1]
                if i + 2 + n > len(path):
                    return None, 0x04
                raw = path[i + 2:i + 2 + n]
                try:
                    names.append(raw.decode('utf-8'))
                except UnicodeDecodeError:
                    names.append(raw.decode('gbk', 'replace'))  # a GB2312 name
                i += 2 + n + (n & 1)
            elif seg == 0x28 and i + 1 < len(path):
                indices.append(path[i + 1])
                i += 2
            elif seg == 0x29 and i + 3 < len(path):
                indices.append(struct.unpack_from('<H', path, i + 2)[0])
                i += 4
            elif seg == 0x2A and i + 5 < len(path):
                indices.append(struct.unpack_from('<I', path, i + 2)[0])
                i += 6
            else:
                return None, 0x04
        if not names:
            return None, 0x04
        name = '.'.join(names)
        tag = self.tags.get(name)
        if tag is None:
            return None, 0x04
        element = tag.element_offset(indices)
        if element is None:
            return None, 0x05
        return tag, element

    @staticmethod
    def logical(path):
        """Logical segments -> dict(class=, instance=, attribute=, port=) or None."""
        out = {}
        i = 0
        while i < len(path):
            seg = path[i]
            kind = {0x20: 'class', 0x24: 'instance', 0x30: 'attribute', 0x2C: 'point'}
            kind16 = {0x21: 'class', 0x25: 'instance', 0x31: 'attribute'}
            if seg in kind and i + 1 < len(path):
                out[kind[seg]] = path[i + 1]
                i += 2
            elif seg in kind16 and i + 3 < len(path):
                out[kind16[seg]] = struct.unpack_from('<H', path, i + 2)[0]
                i += 4
            elif seg == 0x01 and i + 1 < len(path):
                out['port'] = path[i + 1]
                i += 2
            else:
                return None
        return out

    # ---------------------------------------------------------------- values
    def read_bytes(self, tag, element, count):
        if tag.string:
            raw = tag.data
            return struct.pack('<H', len(raw)) + raw
        start = element * tag.size
        end = start + count * tag.size
        if count < 1 or end > len(tag.data):
            return None
        if self.wide_bool(tag):
            return bytes(tag.data[start:end]) + b'\0'
        return bytes(tag.data[start:end])

    @staticmethod
    def wide_bool(tag):
        # A single BOOL travels as a 16-bit word; BOOL arrays take one byte an element.
        return tag.type_name == 'BOOL' and not tag.dims

    def write_bytes(self, tag, element, count, data):
        if tag.string:
            if len(data) < 2:
                return 0x13
            n = struct.unpack_from('<H', data, 0)[0]
            if n + 2 != len(data) or n > STRING_MAX:
                return 0x13 if n + 2 > len(data) else 0x15
            tag.data = bytes(data[2:])
            return 0
        start = element * tag.size
        if count < 1 or start + count * tag.size > len(tag.data):
            return 0x05
        if self.wide_bool(tag) and len(data) == 2:
            data = bytes([1 if any(data) else 0])
        if len(data) != count * tag.size:
            return 0x13 if len(data) < count * tag.size else 0x15
        tag.data[start:start + len(data)] = data
        return 0

    def set_values(self, tag, element, words):
        if tag.string:
            text = ' '.join(words)
            raw = text.encode('latin-1', 'backslashreplace').decode('unicode_escape').encode('latin-1')
            try:
                raw.decode('utf-8')
            except UnicodeDecodeError:
                raw = raw.decode('latin-1').encode('utf-8')
            tag.data = raw
            return True
        for k, w in enumerate(words):
            idx = element + k
            if idx >= tag.count:
                return False
            value = float(w) if tag.type_name in ('REAL', 'LREAL') else int(w, 0)
            if tag.type_name == 'BOOL':
                value = 1 if value else 0
            struct.pack_into(tag.fmt, tag.data, idx * tag.size, value)
        return True

    def get_values(self, tag, element, count):
        if tag.string:
            return tag.data.decode('utf-8', 'replace')
        out = []
        for idx in range(element, min(tag.count, element + count)):
            v = struct.unpack_from(tag.fmt, tag.data, idx * tag.size)[0]
            out.append(('%g' % v) if isinstance(v, float) else str(v))
        return ' '.join(out)

    # ---------------------------------------------------------------- CIP
    @staticmethod
    def reply(service, status=0, data=b'', ext=()):
        return bytes([service | 0x80, 0, status, len(ext)]) + b''.join(struct.pack('<H', e) for e in ext) + data

    def serve_cip(self, client, msg, conn, seq):
        """One CIP request -> its reply (None: no reply)."""
        if len(msg) < 2:
            return self.reply(0, 0x04)
        service = msg[0]
        words = msg[1]
        if 2 + 2 * words > len(msg):
            self.note(service, msg[2:], seq, len(msg))
            return self.reply(service, 0x04)
        path = msg[2:2 + 2 * words]
        data = msg[2 + 2 * words:]
        self.note(service, path, seq, len(msg))
        if self.mute:
            return None
        limit = conn.size if conn else UCMM_MAX
        if len(msg) > limit:
            return self.reply(service, 0x15)
        out = self.dispatch(client, service, path, data, conn)
        if out is not None and len(out) > limit:
            return self.reply(service, 0x11)
        return out

    def note(self, service, path, seq, size):
        self.log.append('%02x/%s/%d/%d' % (service, path.hex() or '-', seq, size))

    def dispatch(self, client, service, path, data, conn):
        if path and path[0] == 0x91:
            return self.serve_tag(client, service, path, data, conn)
        where = self.logical(path)
        if where is None:
            return self.reply(service, 0x04)
        cls = where.get('class')
        if cls == 0x06:
            if service in (0x54, 0x5B):
                return self.forward_open(client, service, data)
            if service == 0x4E:
                return self.forward_close(client, data)
            if service == 0x52 and conn is None:
                return self.unconnected_send(client, data)
            return self.reply(service, 0x08)
        if cls == 0x02 and service == 0x0A:
            return self.multiple(client, data, conn)
        if cls == 0x01:
            return self.identity(service, where)
        if cls == 0x6B and service == 0x55:
            return self.symbol_list(where, data)
        if cls == 0x6D and service == 0x56:
            return self.monitor(data)
        if cls == 0xB8 and service == 0x55:
            return self.memory_read(data)
        sys.stderr.write('eip_simulator: unserved service 0x%02x path %s data %s\n' % (service, path.hex(), data[:32].hex()))
        return self.reply(service, 0x08)

    def serve_tag(self, client, service, path, data, conn):
        tag, element = self.parse_path(path)
        if tag is None:
            return self.reply(service, element)
        code = self.status.get(tag.name, 0)
        if code:
            return self.reply(service, code)
        limit = (conn.size if conn else UCMM_MAX) - 4
        if service == 0x4C:
            if len(data) < 2:
                return self.reply(service, 0x13)
            count = struct.unpack_from('<H', data, 0)[0]
            value = self.read_bytes(tag, element, count)
            if value is None:
                return self.reply(service, 0x05)
            body = struct.pack('<H', tag.code) + value
            if len(body) > limit:
                step = ((limit - 2) // max(1, tag.size)) * max(1, tag.size)
                return self.reply(service, 0x06, body[:2 + step])
            return self.reply(service, 0, body)
        if service == 0x52:
            if len(data) < 6:
                return self.reply(service, 0x13)
            count, offset = struct.unpack_from('<HI', data, 0)
            value = self.read_bytes(tag, element, count)
            if value is None or offset > len(value):
                return self.reply(service, 0x05)
            if offset > 0 and self.drop:
                self.drop = False
                return 'drop'
            step = ((limit - 2) // max(1, tag.size)) * max(1, tag.size)
            part = value[offset:offset + step]
            more = offset + len(part) < len(value)
            return self.reply(service, 0x06 if more else 0, struct.pack('<H', tag.code) + part)
        if service in (0x4D, 0x53):
            head = 4 if service == 0x4D else 8
            if len(data) < head:
                return self.reply(service, 0x13)
            type_code, count = struct.unpack_from('<HH', data, 0)
            if type_code != tag.code:
                return self.reply(service, 0xFF, ext=(0x2107,))
            if service == 0x4D:
                return self.reply(service, self.write_bytes(tag, element, count, data[4:]))
            offset = struct.unpack_from('<I', data, 4)[0]
            key = (tag.name, element, count)
            stage = client.staging.get(key, b'') if offset > 0 else b''
            if offset > 0 and self.drop:
                self.drop = False
                return 'drop'
            if offset != len(stage):
                client.staging.pop(key, None)
                return self.reply(service, 0x05)
            stage += data[8:]
            total = 2 + struct.unpack_from('<H', stage, 0)[0] if tag.string and len(stage) >= 2 else count * tag.size
            if len(stage) < total:
                client.staging[key] = stage
                return self.reply(service, 0)
            client.staging.pop(key, None)
            return self.reply(service, self.write_bytes(tag, element, count, stage))
        return self.reply(service, 0x08)

    def multiple(self, client, data, conn):
        if len(data) < 2:
            return self.reply(0x0A, 0x13)
        n = struct.unpack_from('<H', data, 0)[0]
        if len(data) < 2 + 2 * n:
            return self.reply(0x0A, 0x13)
        offsets = list(struct.unpack_from('<%dH' % n, data, 2)) + [len(data)]
        replies = []
        failed = False
        for k in range(n):
            a, b = offsets[k], offsets[k + 1]
            if not (0 < a <= b <= len(data)):
                return self.reply(0x0A, 0x13)
            item = data[a:b]
            if len(item) < 2 or 2 + 2 * item[1] > len(item):
                replies.append(self.reply(item[0] if item else 0, 0x04))
                failed = True
                continue
            out = self.dispatch(client, item[0], item[2:2 + 2 * item[1]], item[2 + 2 * item[1]:], conn)
            if out == 'drop':
                return 'drop'
            failed = failed or out[2] != 0
            replies.append(out)
        head = 2 + 2 * n
        body = struct.pack('<H', n)
        pos = head
        for r in replies:
            body += struct.pack('<H', pos)
            pos += len(r)
        body += b''.join(replies)
        return self.reply(0x0A, 0x1E if failed else 0, body)

    def forward_open(self, client, service, data):
        large = service == 0x5B
        need = 36 + (4 if large else 0)
        if len(data) < need:
            return self.reply(service, 0x13)
        serial, vendor, orig = struct.unpack_from('<HHI', data, 10)
        if large:
            ot_params = struct.unpack_from('<I', data, 26)[0]
            to_params = struct.unpack_from('<I', data, 34)[0]
            ot_size, to_size = ot_params & 0xFFFF, to_params & 0xFFFF
        else:
            ot_params = struct.unpack_from('<H', data, 26)[0]
            to_params = struct.unpack_from('<H', data, 32)[0]
            ot_size, to_size = ot_params & 0x1FF, to_params & 0x1FF
        to_id = struct.unpack_from('<I', data, 6)[0]
        ot_rpi = struct.unpack_from('<I', data, 22)[0]
        to_rpi = struct.unpack_from('<I', data, 28 if not large else 30)[0]
        fail_tail = struct.pack('<HHIBB', serial, vendor, orig, 0, 0)
        if self.refuse_open:
            return self.reply(service, 0x01, fail_tail, ext=(0x0113,))
        if (serial, vendor, orig) in [c.triad for c in self.connections.values()]:
            return self.reply(service, 0x01, fail_tail, ext=(0x0100,))
        grant = SMALL_MAX if self.small else 4002
        if ot_size > grant or to_size > grant:
            return self.reply(service, 0x01, fail_tail, ext=(0x0109, grant))
        self.next_conn += 1
        ot_id = self.next_conn
        c = Connection(client, ot_id, to_id, serial, vendor, orig, min(ot_size, to_size))
        self.connections[ot_id] = c
        body = struct.pack('<IIHHIIIBB', ot_id, to_id, serial, vendor, orig, ot_rpi, to_rpi, 0, 0)
        return self.reply(service, 0, body)

    def forward_close(self, client, data):
        if len(data) < 10:
            return self.reply(0x4E, 0x13)
        serial, vendor, orig = struct.unpack_from('<HHI', data, 2)
        for key, c in list(self.connections.items()):
            if c.triad == (serial, vendor, orig):
                del self.connections[key]
                return self.reply(0x4E, 0, struct.pack('<HHIBB', serial, vendor, orig, 0, 0))
        return self.reply(0x4E, 0x01, struct.pack('<HHIBB', serial, vendor, orig, 0, 0), ext=(0x0107,))

    def unconnected_send(self, client, data):
        if len(data) < 4:
            return self.reply(0x52, 0x13)
        size = struct.unpack_from('<H', data, 2)[0]
        inner = data[4:4 + size]
        if len(inner) != size or size < 2:
            return self.reply(0x52, 0x13)
        service, words = inner[0], inner[1]
        if 2 + 2 * words > size:
            return self.reply(service, 0x04)
        return self.dispatch(client, service, inner[2:2 + 2 * words], inner[2 + 2 * words:], None)

    def identity(self, service, where):
        name = b'Tag PLC simulator'
        attrs = struct.pack('<HHHBBHI', 1, 0x0E, 0x5A, 3, 1, 0x0030, 0x12345678) + bytes([len(name)]) + name
        if service == 0x01:
            return self.reply(service, 0, attrs)
        if service == 0x0E:
            table = {1: struct.pack('<H', 1), 2: struct.pack('<H', 0x0E), 3: struct.pack('<H', 0x5A),
                     4: bytes([3, 1]), 5: struct.pack('<H', 0x0030), 6: struct.pack('<I', 0x12345678),
                     7: bytes([len(name)]) + name}
            value = table.get(where.get('attribute'))
            return self.reply(service, 0, value) if value else self.reply(service, 0x14)
        return self.reply(service, 0x08)

    def symbol_type(self, tag):
        code = tag.code & 0x0FFF
        if tag.dims:
            code |= (min(3, len(tag.dims)) << 13)
        return code

    def symbol_list(self, where, data):
        if len(data) < 2:
            return self.reply(0x55, 0x13)
        n = struct.unpack_from('<H', data, 0)[0]
        attrs = struct.unpack_from('<%dH' % n, data, 2) if len(data) >= 2 + 2 * n else ()
        start = where.get('instance', 0)
        out = b''
        tags = list(self.tags.values())
        for k, tag in enumerate(tags):
            instance = k + 1
            if instance < start:
                continue
            item = struct.pack('<I', instance)
            for a in attrs:
                if a == 1:
                    raw = tag.name.encode()
                    item += struct.pack('<H', len(raw)) + raw
                elif a == 2:
                    item += struct.pack('<H', self.symbol_type(tag))
                elif a == 7:
                    item += struct.pack('<H', tag.size or 2)
                elif a == 8:
                    dims = (tag.dims + [0, 0, 0])[:3]
                    item += struct.pack('<III', *dims)
                else:
                    item += struct.pack('<I', 0)
            if len(out) + len(item) > 400:
                return self.reply(0x55, 0x06, out)
            out += item
        return self.reply(0x55, 0, out)

    def monitor(self, data):
        if len(data) < 10:
            return self.reply(0x56, 0x13)
        n = struct.unpack_from('<H', data, 8)[0]
        pos = 10
        items = b''
        count = 0
        for _ in range(n):
            if pos + 6 > len(data):
                return self.reply(0x56, 0x13)
            item_len, kind, name_len = struct.unpack_from('<HHH', data, pos)
            name = data[pos + 6:pos + 6 + name_len].decode('utf-8', 'replace')
            pos += 2 + item_len
            if kind != 0x0092 or not name.startswith('VAR://'):
                return self.reply(0x56, 0x04)
            tag, element = self.resolve_text(name[6:])
            if tag is None:
                return self.reply(0x56, 0x05)
            size = len(self.read_bytes(tag, element, 1) or b'')
            items += struct.pack('<QIIII', self.tag_address(tag) + element * max(1, tag.size), tag.code, size, 0, 0)
            count += 1
        if self.bad_count:
            self.bad_count = False
            count -= 1
            items = items[:24 * count]
        monitor_id = self.next_monitor
        self.next_monitor += 1
        return self.reply(0x56, 0, struct.pack('<QHH', monitor_id, 0, count) + items)

    def resolve_text(self, text):
        """"Arr[2,3]" -> the tag and its element, as a symbolic path would give."""
        path = b''
        for part in [p for p in text.split('.') if p]:
            name, _, rest = part.partition('[')
            raw = name.encode()
            path += bytes([0x91, len(raw)]) + raw + (b'\0' if len(raw) & 1 else b'')
            for idx in [x for x in rest.rstrip(']').split(',') if x.strip()]:
                path += bytes([0x2A, 0]) + struct.pack('<I', int(idx))
        return self.parse_path(path)

    def memory_read(self, data):
        if len(data) < 12:
            return self.reply(0x55, 0x13)
        n = struct.unpack_from('<H', data, 8)[0]
        if len(data) != 12 + 18 * n:
            return self.reply(0x55, 0x13)
        lengths = b''
        values = b''
        for k in range(n):
            address, _, _, bits = struct.unpack_from('<QIHI', data, 12 + 18 * k)
            tag, offset = self.tag_at(address)
            if tag is None:
                return self.reply(0x55, 0x05)
            if tag.string:
                raw = tag.data
            else:
                nbytes = max(1, bits // 8)
                raw = bytes(tag.data[offset:offset + nbytes])
            lengths += struct.pack('<H', len(raw))
            values += raw + (b'\0' if len(raw) & 1 else b'')
        return self.reply(0x55, 0, struct.pack('<HH', n, n) + lengths + values)

    # ---------------------------------------------------------------- encapsulation
    def frame(self, command, session, context, data, status=0):
        return struct.pack('<HHII8sI', command, len(data), session, status, context, 0) + data

    def on_frame(self, client, header, data):
        command, length, session, status, context, options = header
        if command == 0x0065:
            self.log.append('e65')
            if len(data) < 4:
                return self.frame(command, 0, context, data, 0x0065)
            self.next_session += 1
            client.session = self.next_session
            return self.frame(command, client.session, context, data[:4])
        if command == 0x0066:
            self.log.append('e66')
            return 'close'
        if command == 0x0000:
            return None
        if command == 0x0004:
            item = struct.pack('<HHHH', 0x0100, 20, 1, 0x0120) + b'Communications\0\0'
            return self.frame(command, 0, context, struct.pack('<H', 1) + item)
        if command == 0x0063:
            name = b'Tag PLC simulator'
            body = struct.pack('<H', 1) + struct.pack('>HHI8s', 2, 44818, 0x7F000001, b'\0' * 8)
            body += struct.pack('<HHHBBHIB', 1, 0x0E, 0x5A, 3, 1, 0x0030, 0x12345678, len(name)) + name + b'\x03'
            return self.frame(command, 0, context, struct.pack('<HHH', 1, 0x0C, len(body)) + body)
        if command not in (0x006F, 0x0070):
            return self.frame(command, session, context, b'', 0x0001)
        if session != client.session or session == 0:
            return self.frame(command, session, context, b'', 0x0064)
        items = self.cpf(data)
        if items is None:
            return self.frame(command, session, context, b'', 0x0003)
        if command == 0x006F:
            if len(items) < 2 or items[1][0] != 0x00B2:
                return self.frame(command, session, context, b'', 0x0003)
            out = self.serve_cip(client, items[1][1], None, -1)
            if out is None or out == 'drop':
                return out
            out = self.spoil(out)
            body = struct.pack('<IHH', 0, 0, 2) + struct.pack('<HH', 0, 0) + struct.pack('<HH', 0x00B2, len(out)) + out
            return self.frame(command, session, context, body)
        if len(items) < 2 or items[0][0] != 0x00A1 or items[1][0] != 0x00B1 or len(items[0][1]) != 4 \
                or len(items[1][1]) < 2:
            return self.frame(command, session, context, b'', 0x0003)
        conn = self.connections.get(struct.unpack_from('<I', items[0][1], 0)[0])
        if conn is None or conn.client is not client:
            return None
        seq = struct.unpack_from('<H', items[1][1], 0)[0]
        out = self.serve_cip(client, items[1][1][2:], conn, seq)
        if out is None or out == 'drop':
            return out
        out = self.spoil(out)
        body = struct.pack('<IHH', 0, 0, 2) + struct.pack('<HHI', 0x00A1, 4, conn.to_id)
        body += struct.pack('<HHH', 0x00B1, len(out) + 2, seq) + out
        reply = self.frame(command, session, context, body)
        if self.late_ms > 0 and self.late_left != 0:
            self.late_left -= 1
            self.pending.append((time.monotonic() + self.late_ms / 1000.0, client, reply))
            return None
        return reply

    def spoil(self, out):
        kind, self.garble = self.garble, None
        if kind is None:
            return out
        if kind == 'short':
            return out[:max(4, len(out) - 3)] if len(out) > 6 else out[:3]
        if kind == 'long':
            return out + b'\x5a' * 7
        spoilt = bytearray(out)
        if len(spoilt) > 8 and spoilt[0] == 0x8A:
            struct.pack_into('<H', spoilt, 6, 0xFFF0)
        else:
            spoilt[2] = 0
            spoilt[3] = 0x7F
        return bytes(spoilt)

    @staticmethod
    def cpf(data):
        if len(data) < 8:
            return None
        n = struct.unpack_from('<H', data, 6)[0]
        pos = 8
        items = []
        for _ in range(n):
            if pos + 4 > len(data):
                return None
            t, ln = struct.unpack_from('<HH', data, pos)
            if pos + 4 + ln > len(data):
                return None
            items.append((t, data[pos + 4:pos + 4 + ln]))
            pos += 4 + ln
        return items

    # ---------------------------------------------------------------- loop
    def close_client(self, client):
        for key, c in list(self.connections.items()):
            if c.client is client:
                del self.connections[key]
        self.pending = [p for p in self.pending if p[1] is not client]
        try:
            self.sel.unregister(client.sock)
        except (KeyError, ValueError):
            pass
        client.sock.close()
        if client in self.clients:
            self.clients.remove(client)

    def on_readable(self, client):
        try:
            chunk = client.sock.recv(65536)
        except OSError:
            chunk = b''
        if not chunk:
            self.close_client(client)
            return
        client.buf += chunk
        if self.capture:
            self.capture.record(client, chunk, True)
        while len(client.buf) >= 24:
            header = struct.unpack_from('<HHII8sI', client.buf, 0)
            length = header[1]
            if length > 65511:
                self.close_client(client)
                return
            if len(client.buf) < 24 + length:
                break
            data = client.buf[24:24 + length]
            client.buf = client.buf[24 + length:]
            out = self.on_frame(client, header, data)
            if out in ('close', 'drop'):
                self.close_client(client)
                return
            if out:
                self.send(client, out)
                if client not in self.clients:
                    return

    def send(self, client, out):
        if self.capture:
            self.capture.record(client, out, False)
        try:
            client.sock.sendall(out)
        except OSError:
            self.close_client(client)

    def command(self, line):
        words = line.split()
        if not words:
            return None
        cmd, args = words[0], words[1:]
        try:
            if cmd == 'quit':
                return 'quit'
            if cmd == 'add':
                self.add(args[0], args[1].upper(), [int(d) for d in args[2:]])
                return 'ok'
            if cmd in ('set', 'get'):
                name, _, rest = args[0].partition('[')
                tag = self.tags.get(name)
                if tag is None:
                    return 'error no tag %s' % name
                element = int(rest.rstrip(']')) if rest else 0
                if cmd == 'set':
                    text_rest = line.split(None, 2)[2] if len(line.split(None, 2)) > 2 else ''
                    ok = self.set_values(tag, element, [text_rest] if tag.string else args[1:])
                    return 'ok' if ok else 'error range'
                count = int(args[1]) if len(args) > 1 else 1
                return 'ok ' + self.get_values(tag, element, count)
            if cmd == 'requests':
                out = 'ok %d %s' % (len(self.log), ' '.join(self.log))
                self.log = []
                return out.rstrip()
            if cmd == 'clients':
                return 'ok %d' % len(self.clients)
            if cmd == 'connections':
                return 'ok %d' % len(self.connections)
            if cmd == 'mute':
                self.mute = True
            elif cmd == 'unmute':
                self.mute = False
            elif cmd == 'late':
                self.late_ms = int(args[0])
                self.late_left = int(args[1]) if len(args) > 1 and int(args[1]) > 0 else -1
            elif cmd == 'status':
                self.status[args[0]] = int(args[1], 0)
            elif cmd == 'small':
                self.small = not (args and args[0] == 'off')
            elif cmd == 'refuse-open':
                self.refuse_open = not (args and args[0] == 'off')
            elif cmd == 'drop':
                self.drop = True
            elif cmd == 'bad-count':
                self.bad_count = True
            elif cmd == 'garble':
                self.garble = args[0] if args else 'junk'
            else:
                return 'error unknown command'
            return 'ok'
        except (IndexError, ValueError, KeyError, struct.error) as e:
            return 'error %s' % e

    def run(self, host, port, pcap=None):
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            server.bind((host, port))
        except OSError as e:
            sys.stderr.write('eip_simulator: port %d on %s is taken (%s)\n' % (port, host, e.strerror))
            return 2
        server.listen(16)
        self.sel.register(server, selectors.EVENT_READ, 'server')
        try:
            self.sel.register(sys.stdin, selectors.EVENT_READ, 'stdin')
        except (PermissionError, ValueError):
            pass  # stdin is a plain file (/dev/null, the demo): no commands, it serves on
        if pcap:
            self.capture = Capture(pcap, server.getsockname()[1])
        print('ready %d' % server.getsockname()[1], flush=True)
        stdin_buf = b''
        while True:
            timeout = None
            if self.pending:
                timeout = max(0.0, min(p[0] for p in self.pending) - time.monotonic())
            for key, _ in self.sel.select(timeout):
                if key.data == 'server':
                    sock, _ = server.accept()
                    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                    self.accepted += 1
                    client = Client(sock, self.accepted)
                    self.clients.append(client)
                    self.sel.register(sock, selectors.EVENT_READ, client)
                elif key.data == 'stdin':
                    chunk = os.read(sys.stdin.fileno(), 4096)
                    if not chunk:
                        return 0
                    stdin_buf += chunk
                    while b'\n' in stdin_buf:
                        line, stdin_buf = stdin_buf.split(b'\n', 1)
                        answer = self.command(line.decode('utf-8', 'replace'))
                        if answer == 'quit':
                            print('ok', flush=True)
                            return 0
                        if answer is not None:
                            print(answer, flush=True)
                else:
                    self.on_readable(key.data)
            now = time.monotonic()
            due = [p for p in self.pending if p[0] <= now]
            self.pending = [p for p in self.pending if p[0] > now]
            for _, client, reply in due:
                if client in self.clients:
                    self.send(client, reply)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', type=int, default=44818)
    parser.add_argument('--host', default='127.0.0.1')
    parser.add_argument('--tags', choices=('demo', 'test', 'none'), default='test')
    parser.add_argument('--pcap')
    args = parser.parse_args()
    tags = {'demo': DEMO_TAGS, 'test': TEST_TAGS, 'none': []}[args.tags]
    return Simulator(tags).run(args.host, args.port, args.pcap)


if __name__ == '__main__':
    sys.exit(main())
