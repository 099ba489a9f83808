#!/usr/bin/python3
"""pymodbus's own Modbus ASCII master, the reference of bench_ascii_exchange:
it reads the same holding registers as the panel, turn by turn.

  pymodbus_ascii_client.py TTY REGISTERS FIRST

Prints "ready" once the port is open, then answers each control line
"run SECONDS" with "turn FRAMES FAILURES SECONDS CPU_SECONDS" (the CPU time of
the reading thread) and "quit" with nothing. End of input ends it.
"""
import logging
import sys
import time

from pymodbus.client import ModbusSerialClient
from pymodbus.framer.ascii_framer import ModbusAsciiFramer


def run_turn(client, seconds, registers, first):
    frames = failures = 0
    cpu0 = time.thread_time()
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        answer = client.read_holding_registers(first, registers, slave=1)
        if answer.isError() or len(answer.registers) != registers:
            failures += 1
        else:
            frames += 1
    return frames, failures, time.monotonic() - start, time.thread_time() - cpu0


def main():
    tty, registers, first = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    client = ModbusSerialClient(tty, framer=ModbusAsciiFramer, baudrate=115200, timeout=1)
    if not client.connect():
        sys.exit("pymodbus_ascii_client: cannot open %s" % tty)
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words or words[0] == "quit":
            break
        if words[0] == "run":
            print("turn %d %d %.6f %.6f" % run_turn(client, float(words[1]), registers, first), flush=True)
    client.close()


if __name__ == "__main__":
    main()
