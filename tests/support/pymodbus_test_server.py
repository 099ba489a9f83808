#!/usr/bin/python3
"""A Modbus slave on pymodbus for the tests and benchmarks: ASCII or RTU on a
tty (a socat pseudo-terminal in practice) or TCP on the loopback, serving one
register map until it is told to quit or its standard input closes.

  pymodbus_test_server.py (--ascii TTY | --rtu TTY | --tcp PORT) [--baud N]
                          [--station ID]... [--set AREA:ADDR=V[,V...]]...
                          [--refuse AREA:ADDR[-LAST]]... [--dvp-counters]

AREA is co (coils), di (discrete inputs), hr (holding registers) or ir (input
registers); every area has 65536 entries. Unless --set says otherwise, input
register i holds 0x1000 + i, discrete input i is on when i is a multiple of 3,
and coils and holding registers start at zero. The server answers the stations
named by --station (default 1), all on the same map. --refuse makes requests
that touch the given addresses fail with exception 2 (illegal data address).
TCP port 0 picks a free port.

--dvp-counters adds the 32-bit counters of a Delta DVP controller: counter n
(200..255) at Modbus address 0x0E00 + n, area "ct" of the control lines. Over
RTU a read of c counters asks for quantity c and gets 4c bytes; over ASCII
it asks for 2c registers (plain Modbus). A write of c counters carries
quantity c and 4c bytes on both. Each counter travels most significant byte
first.

Once it serves, it prints "ready ascii TTY", "ready rtu TTY" or
"ready tcp 127.0.0.1 PORT". Control lines on standard input, each answered by
one line on standard output ("ok ..." or "error ..."):
  mute | unmute            stop answering (requests are read and dropped) / answer again
  get AREA ADDR COUNT      "ok v1 v2 ..." in decimal
  set AREA ADDR V [V...]   change the map
  stats                    "ok requests N answered A dropped D"
  quit
End of standard input ends the program, so the server never outlives the test
that started it.
"""
import argparse
import asyncio
import logging
import os
import struct
import sys

from pymodbus.datastore import ModbusServerContext, ModbusSlaveContext
from pymodbus.datastore.store import ModbusSequentialDataBlock
from pymodbus.framer.ascii_framer import ModbusAsciiFramer
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.pdu import ModbusExceptions, ModbusResponse
from pymodbus.register_read_message import ReadHoldingRegistersRequest
from pymodbus.register_write_message import WriteMultipleRegistersRequest, WriteMultipleRegistersResponse
from pymodbus.server.async_io import (
    ModbusConnectedRequestHandler,
    ModbusSerialServer,
    ModbusSingleRequestHandler,
    ModbusTcpServer,
)

AREA_SIZE = 65536
AREAS = ("co", "di", "hr", "ir")
COUNTER_FIRST = 200
COUNTER_LAST = 255
COUNTER_BASE = 0x0E00

# One server per process: the framing and the counters belong to it.
STATE = {"framing": "rtu", "muted": False, "requests": 0, "answered": 0, "dropped": 0}
COUNTERS = [0] * (COUNTER_LAST - COUNTER_FIRST + 1)


class RefusingBlock(ModbusSequentialDataBlock):
    """A data block whose refused addresses fail every request that touches them."""

    def __init__(self, values):
        super().__init__(0, values)
        self.refused = set()

    def validate(self, address, count=1):
        if not super().validate(address, count):
            return False
        return not any(a in self.refused for a in range(address, address + count))


def counter_index(address):
    return address - COUNTER_BASE - COUNTER_FIRST


def is_counter_address(address):
    return COUNTER_BASE + COUNTER_FIRST <= address <= COUNTER_BASE + COUNTER_LAST


class CounterReadResponse(ModbusResponse):
    """Holding-register read answer carrying raw counter bytes."""

    function_code = 3

    def __init__(self, payload=b"", **kwargs):
        super().__init__(**kwargs)
        self.payload = payload

    def encode(self):
        return struct.pack(">B", len(self.payload)) + self.payload


class DvpReadHoldingRegisters(ReadHoldingRegistersRequest):
    """Function 3 with the counter addresses of a DVP controller."""

    def execute(self, context):
        if not is_counter_address(self.address):
            return super().execute(context)
        ascii_framing = STATE["framing"] == "ascii"
        if self.count < 1 or (ascii_framing and self.count % 2):
            return self.doException(ModbusExceptions.IllegalValue)
        counters = self.count // 2 if ascii_framing else self.count
        first = counter_index(self.address)
        if first + counters > len(COUNTERS) or 4 * counters > 250:
            return self.doException(ModbusExceptions.IllegalAddress)
        payload = b"".join(struct.pack(">I", COUNTERS[first + i]) for i in range(counters))
        return CounterReadResponse(payload)


class DvpWriteMultipleRegisters(WriteMultipleRegistersRequest):
    """Function 16 with the counter addresses of a DVP controller."""

    def decode(self, data):
        self.address, self.count, self.byte_count = struct.unpack(">HHB", data[:5])
        self.raw = bytes(data[5 : 5 + self.byte_count])
        self.values = [struct.unpack(">H", self.raw[i : i + 2])[0] for i in range(0, len(self.raw) - 1, 2)]

    def execute(self, context):
        if not is_counter_address(self.address):
            return super().execute(context)
        if self.count < 1 or self.byte_count != 4 * self.count or len(self.raw) != self.byte_count:
            return self.doException(ModbusExceptions.IllegalValue)
        first = counter_index(self.address)
        if first + self.count > len(COUNTERS):
            return self.doException(ModbusExceptions.IllegalAddress)
        for i in range(self.count):
            COUNTERS[first + i] = struct.unpack(">I", self.raw[4 * i : 4 * i + 4])[0]
        return WriteMultipleRegistersResponse(self.address, self.count)


class CountingHandler:
    """Counts the requests and drops them while muted."""

    def execute(self, request, *addr):
        STATE["requests"] += 1
        if STATE["muted"]:
            STATE["dropped"] += 1
            return
        STATE["answered"] += 1
        super().execute(request, *addr)


class SerialHandler(CountingHandler, ModbusSingleRequestHandler):
    pass


class TcpHandler(CountingHandler, ModbusConnectedRequestHandler):
    pass


def make_blocks():
    blocks = {area: RefusingBlock([0] * AREA_SIZE) for area in AREAS}
    blocks["ir"].values = [(0x1000 + i) & 0xFFFF for i in range(AREA_SIZE)]
    blocks["di"].values = [1 if i % 3 == 0 else 0 for i in range(AREA_SIZE)]
    return blocks


def parse_int(text, low, high):
    value = int(text, 0)
    if not low <= value <= high:
        raise ValueError(text)
    return value


def store(blocks, area, address, values):
    if area == "ct":
        first = address - COUNTER_FIRST
        if first < 0 or first + len(values) > len(COUNTERS):
            raise ValueError("counter out of range")
        for i, v in enumerate(values):
            COUNTERS[first + i] = v & 0xFFFFFFFF
        return
    if area not in blocks or address < 0 or address + len(values) > AREA_SIZE:
        raise ValueError("out of range")
    bits = area in ("co", "di")
    blocks[area].values[address : address + len(values)] = [
        (1 if v else 0) if bits else v & 0xFFFF for v in values
    ]


def fetch(blocks, area, address, count):
    if area == "ct":
        first = address - COUNTER_FIRST
        if first < 0 or count < 1 or first + count > len(COUNTERS):
            raise ValueError("counter out of range")
        return COUNTERS[first : first + count]
    if area not in blocks or address < 0 or count < 1 or address + count > AREA_SIZE:
        raise ValueError("out of range")
    return [int(v) for v in blocks[area].values[address : address + count]]


def apply_preset(blocks, text):
    area, rest = text.split(":", 1)
    address, values = rest.split("=", 1)
    store(blocks, area, parse_int(address, 0, AREA_SIZE - 1), [int(v, 0) for v in values.split(",")])


def apply_refusal(blocks, text):
    area, rest = text.split(":", 1)
    first, _, last = rest.partition("-")
    low = parse_int(first, 0, AREA_SIZE - 1)
    high = parse_int(last, low, AREA_SIZE - 1) if last else low
    blocks[area].refused.update(range(low, high + 1))


def reply(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def run_command(blocks, words, stop):
    verb = words[0]
    try:
        if verb in ("mute", "unmute"):
            STATE["muted"] = verb == "mute"
            reply("ok " + verb)
        elif verb == "get" and len(words) == 4:
            values = fetch(blocks, words[1], int(words[2], 0), int(words[3], 0))
            reply("ok " + " ".join(str(v) for v in values))
        elif verb == "set" and len(words) >= 4:
            store(blocks, words[1], int(words[2], 0), [int(v, 0) for v in words[3:]])
            reply("ok")
        elif verb == "stats":
            reply("ok requests %d answered %d dropped %d" % (STATE["requests"], STATE["answered"], STATE["dropped"]))
        elif verb == "quit":
            reply("ok quit")
            stop.set()
        else:
            reply("error unknown command " + verb)
    except (ValueError, IndexError) as exc:
        reply("error %s" % exc)


def watch_control(loop, blocks, stop):
    pending = bytearray()

    def on_input():
        chunk = os.read(sys.stdin.fileno(), 4096)
        if not chunk:
            stop.set()
            return
        pending.extend(chunk)
        while b"\n" in pending:
            line, _, rest = bytes(pending).partition(b"\n")
            pending[:] = rest
            words = line.decode(errors="replace").split()
            if words:
                run_command(blocks, words, stop)

    loop.add_reader(sys.stdin.fileno(), on_input)


async def serve(options, blocks):
    loop = asyncio.get_running_loop()
    slave = ModbusSlaveContext(co=blocks["co"], di=blocks["di"], hr=blocks["hr"], ir=blocks["ir"], zero_mode=True)
    stations = options.station or [1]
    context = ModbusServerContext(slaves={s: slave for s in stations}, single=False)
    if options.tcp is not None:
        server = ModbusTcpServer(context, framer=ModbusSocketFramer, address=("127.0.0.1", options.tcp),
                                 handler=TcpHandler, ignore_missing_slaves=True)
        task = asyncio.create_task(server.serve_forever())
        await server.serving
        ready = "ready tcp 127.0.0.1 %d" % server.server.sockets[0].getsockname()[1]
    else:
        framer = ModbusAsciiFramer if STATE["framing"] == "ascii" else ModbusRtuFramer
        server = ModbusSerialServer(context, framer=framer, port=options.ascii or options.rtu,
                                    baudrate=options.baud, bytesize=8, parity="N", stopbits=1, timeout=0,
                                    handler=SerialHandler, ignore_missing_slaves=True)
        await server.start()
        if server.transport is None:
            raise SystemExit("pymodbus_test_server: cannot open %s" % server.device)
        task = asyncio.create_task(server.serve_forever())
        ready = "ready %s %s" % (STATE["framing"], server.device)
    if options.dvp_counters:
        server.decoder.register(DvpReadHoldingRegisters)
        server.decoder.register(DvpWriteMultipleRegisters)
    stop = asyncio.Event()
    watch_control(loop, blocks, stop)
    reply(ready)
    await stop.wait()
    loop.remove_reader(sys.stdin.fileno())
    await server.shutdown()
    task.cancel()
    try:
        await task
    except asyncio.CancelledError:
        pass


def main():
    parser = argparse.ArgumentParser(description="Modbus slave on pymodbus for the tests")
    link = parser.add_mutually_exclusive_group(required=True)
    link.add_argument("--ascii", metavar="TTY")
    link.add_argument("--rtu", metavar="TTY")
    link.add_argument("--tcp", metavar="PORT", type=lambda t: parse_int(t, 0, 65535))
    parser.add_argument("--baud", type=int, default=115200)
    parser.add_argument("--station", type=lambda t: parse_int(t, 0, 247), action="append")
    parser.add_argument("--set", action="append", default=[])
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--dvp-counters", action="store_true")
    options = parser.parse_args()
    STATE["framing"] = "ascii" if options.ascii else ("rtu" if options.rtu else "tcp")
    # pymodbus reports every frame it drops at error level; the tests make many on purpose.
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    blocks = make_blocks()
    try:
        for text in options.set:
            apply_preset(blocks, text)
        for text in options.refuse:
            apply_refusal(blocks, text)
    except (ValueError, KeyError) as exc:
        parser.error("bad preset: %s" % exc)
    asyncio.run(serve(options, blocks))


if __name__ == "__main__":
    main()
