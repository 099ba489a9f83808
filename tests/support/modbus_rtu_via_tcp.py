#!/usr/bin/python3
"""A Modbus RTU master (pymodbus) whose frames go over one TCP connection, as
a PC tool talks to a controller through the panel's tunnel.

  modbus_rtu_via_tcp.py HOST PORT [--station ID] OP...

Each OP is "read:ADDR:COUNT" (holding registers; prints "ok v1 v2 ...") or
"write:ADDR:V[,V...]" (prints "ok"), run in order on the one connection; a
failed request prints "error TEXT" and ends the program with status 1.
"""
import argparse
import sys

from pymodbus.client import ModbusTcpClient
from pymodbus.framer.rtu_framer import ModbusRtuFramer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host")
    parser.add_argument("port", type=int)
    parser.add_argument("--station", type=int, default=1)
    parser.add_argument("ops", nargs="+")
    args = parser.parse_args()
    client = ModbusTcpClient(args.host, args.port, framer=ModbusRtuFramer, timeout=3, retries=1)
    if not client.connect():
        print("error no connection", flush=True)
        return 1
    try:
        for op in args.ops:
            kind, address, rest = op.split(":")
            if kind == "read":
                answer = client.read_holding_registers(int(address), int(rest), slave=args.station)
            else:
                values = [int(v) for v in rest.split(",")]
                answer = client.write_registers(int(address), values, slave=args.station)
            if answer.isError():
                print("error %s" % answer, flush=True)
                return 1
            print(("ok " + " ".join(str(v) for v in getattr(answer, "registers", []))).strip(), flush=True)
        return 0
    finally:
        client.close()


if __name__ == "__main__":
    sys.exit(main())
