#!/usr/bin/env python3
"""Writes the seed inputs of the project_records fuzz target.

    make_project_record_seeds.py <path of the built ProjectBuilder>

The project builder writes the files from the descriptions below; each seed
is byte 0 = reader (0 tag table, 1 connect.dat, 2 alarm.dat, 3 0.sr,
4 key.dat, 5 textgraph.dat, 6 log.dat, 7 a serial slave record, 8 the
statusData of a lamp or button), for the tag
table byte 1 = project version row (0: 0.8.8.14, 1: 1.0.0.4, 2: 2.0.0.0), for
the slave record byte 1 = its property count, then the file. The slave records
are written here (Qt 4.8 stream form). A cut copy of every file is written
beside it. The files land in corpus/project_records/ beside this script.
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

TAGS = [
    {"id": 1, "name": "Speed", "type": "double", "connection": 2, "address": "4x100", "cycle": 500,
     "initial": "12.5", "properties": {"103": 1},
     "limits": {"upperTag": "Max", "lower": -5},
     "scaling": {"rawHigh": 1000, "rawLow": 0, "engHigh": 100, "engLow": 0}},
    {"id": 7, "name": "Max", "type": "int16", "connection": 0, "address": "2#10#0", "initial": "100"},
    {"id": 9, "name": "Status", "type": "uint16", "connection": 2, "address": "4x200", "arrayCount": 2,
     "logMode": 2, "dataLogId": 1, "logCycle": 1000, "indexTagId": 7, "byteOrder": 1},
    {"id": 10, "name": "Gap", "type": 4, "address": ""},
    {"id": 11, "name": "Label", "type": "string", "connection": 0, "address": "1#0#0", "byteLength": 10},
]

ALARMS = {
    "analog": [
        {"id": 4, "text": "Speed <Tag:Speed@1> high", "classId": 2, "tag": "Speed", "limitTag": "Max",
         "condition": ">", "deadbandMode": 2, "deadband": 5, "logFlag": 1, "groupId": 3, "gradeId": 1,
         "connection": "PLC"},
        {"id": 5, "tag": 1, "limit": 0.5, "condition": "<=", "deadbandMode": 3, "deadband": 10,
         "deadbandPercent": True},
        {"id": 6, "tag": 9, "limit": 3, "condition": "=="},
    ],
    "discrete": [
        {"id": 6, "text": "Door", "tag": "Status", "bit": 3, "ackBit": 4, "trigger": 3, "connection": "PLC"},
        {"id": 8, "tag": 9, "bit": 0, "trigger": 2},
        {"id": 9, "tag": 9},
    ],
}

CONNECT_V2 = {"version": 2, "records": [
    {"kind": "physical", "port": "COM1", "properties": [["baudRate", 19200], ["parity", "Even"]]},
    {"id": 1, "name": "PLC", "port": "COM1", "driver": "MODBUS",
     "properties": [["stationNum", 1], ["readCount", 64], ["Ratio", 1.5]]},
    {"id": 2, "name": "TCP", "port": "Ethernet", "driver": "MODBUS TCP/IP",
     "properties": [["IP_Address", "127.0.0.1"], ["Port", 1502]]},
    {"id": 3, "name": "Slave", "port": "COM2", "driver": "MODBUS_SLAVE", "properties": [["stationNum", 2]]},
]}

CONNECT_OLD = {"version": 1, "records": [
    {"id": 3, "name": "Old", "port": "COM1", "baud": 4800, "commType": 9},
    {"id": 4, "name": "Old TCP", "port": "10.0.0.9", "tcpPort": 1502, "commType": 4, "text4": "kept"},
]}

CONNECT_HEADERLESS = dict(CONNECT_OLD, version=0, headerless=True)

PROJECT = {
    "settings": [["NewVersion", "1.4.0.76"], ["Version", 2312], ["DeviceType", 3], ["IsRotate", 1],
                 ["ScreenSize", [1024, 600]], ["StartLanguage", "English"], ["StartStyle", "Blue"]],
    "languageFonts": {"English": {"family": "Droid Sans Fallback", "pixelSize": 16}},
    "languageCodes": {"English": "en_US", "Chinese": "zh_CN"},
    "screens": [7, 3], "popupScreens": [40000], "jobIds": [1, 2], "alwaysActiveTags": ["Speed", 9],
    "screenTags": {"7": [1, 9]},
    "events": [{"kind": -2, "object": 1, "signal": "valueChanged()", "slot": "script_Mix", "argument": "3"},
               {"kind": -1, "object": 2, "signal": "triggered()", "slot": "SetBit", "argument": "7"}],
    "alarmConfig": {"classes": [1, 2]}, "languageNumbers": {"1": "English"}, "styleNumbers": {"1": "Blue"},
    "systemAlarms": {"100010": True}, "boundScreens": [3], "scriptEngines": {"Mix": 0, "Pump": 2},
    "hotKeys": [{"id": 1, "key": "F1"}, {"id": 2, "screen": 7, "authorization": 3, "key": "Ctrl+F2"}],
    "textLists": [{"id": 1, "kind": 2, "entries": [{"low": 0, "text": "Off"}, {"low": 1, "high": 5, "text": "On"}]}],
    "graphicLists": [{"id": 2, "kind": 0, "entries": [{"low": 0, "text": "a.png"}, {"low": 1, "text": "b.png"}]}],
}

LOGS = {
    "dataLogs": [
        {"id": 1, "name": "Temperatures", "maxRows": 1000, "mode": 2, "location": "0", "warnPercent": 80,
         "enabled": True, "keep": True},
        {"id": 2, "name": "Card", "maxRows": 10, "mode": 1, "location": "1", "enabled": False, "keep": False},
    ],
    "alarmLogs": [
        {"id": 1, "name": "Alarms", "maxRows": 500, "mode": 0, "location": "2", "storeText": True,
         "enabled": True, "keep": True},
    ],
}

# name -> (description, resource, prefix)
JOBS = [
    {"type": 0, "id": 1, "parameters": "02:00:10:01:01:2030"},
    {"type": 1, "id": 2, "parameters": "2.5"},
    {"type": 4, "id": 3, "parameters": "30:8:7"},
    {"type": 7, "id": 4, "parameters": "0:10:31:12"},
    {"type": 10, "id": 5},
    {"type": 16, "id": 6, "parameters": "x"},
]

PROJECTS = {
    "tags_f2": ({"tags": {"records": TAGS}}, "Tags.dat", b"\x00\x02"),
    "tags_f1_short": ({"tags": {"format": 1, "rawBlockSize": 44, "records": TAGS}}, "Tags.dat", b"\x00\x01"),
    "tags_f1_long_old": ({"tags": {"format": 1, "records": TAGS}}, "Tags.dat", b"\x00\x01"),
    "tags_f0_old": ({"tags": {"format": 0, "indexTagIds": False, "records": TAGS}}, "Tags.dat", b"\x00\x00"),
    "tags_f0": ({"tags": {"format": 0, "records": TAGS}}, "Tags.dat", b"\x00\x02"),
    "connect_v2": ({"connections": CONNECT_V2}, "connect.dat", b"\x01"),
    "connect_v1": ({"connections": CONNECT_OLD}, "connect.dat", b"\x01"),
    "connect_v0_headerless": ({"connections": CONNECT_HEADERLESS}, "connect.dat", b"\x01"),
    "alarms": ({"tags": {"records": TAGS}, "alarms": ALARMS}, "alarm.dat", b"\x02"),
    "settings_sr": ({"tags": {"records": TAGS}, "project": PROJECT}, "0.sr", b"\x03"),
    "hotkeys": ({"tags": {"records": TAGS}, "project": PROJECT}, "key.dat", b"\x04"),
    "textgraph": ({"tags": {"records": TAGS}, "project": PROJECT}, "textgraph.dat", b"\x05"),
    "logs": ({"logs": LOGS}, "log.dat", b"\x06"),
    "jobs": ({"jobs": JOBS}, "jobs.dat", b"\x09"),
}


def qbytes(data):
    return struct.pack(">I", len(data)) + data


def qvariant(value):
    """A QVariant in the Qt 4.8 stream form: type id, null flag, value."""
    if isinstance(value, int):
        return struct.pack(">IbI", 2, 0, value & 0xFFFFFFFF)
    text = value.encode("utf-16-be")
    return struct.pack(">Ib", 10, 0) + qbytes(text)


SLAVE_RECORDS = {
    "slave_record": [("baudRate", 19200), ("parity", "Even"), ("dataBits", 8), ("stopBits", 1),
                     ("mode", "RS485"), ("commDelay", 5), ("stationNum", 7), ("timeout", 500)],
    "slave_record_texts": [("baudRate", "9600"), ("stopBits", "2"), ("flowControl", "None")],
}


def version(major, minor, third, build):
    """A packed project version as the QVariant of a quint64 (Qt 4.8 stream form)."""
    packed = bytes([5, build, third, (minor & 0x0F) << 4, (minor >> 4) & 0xFF, major, 0, 0])
    return struct.pack(">Ib", 5, 0) + packed[::-1]


def qcolor(r, g, b):
    return struct.pack(">bHHHHH", 1, 0xFFFF, r * 257, g * 257, b * 257, 0)


def status_state(value, max_value, text, flash_interval, text_entry):
    """One state: texts, an empty font map, alignment, colours, flash mode and the later fields."""
    body = b"".join(qbytes(t.encode("utf-16-be")) for t in (value, max_value, "", text))
    body += struct.pack(">i", 0) + struct.pack(">h", 4) + qcolor(0, 0, 0) + qcolor(236, 233, 216)
    body += struct.pack(">h", 1)
    if flash_interval is not None:
        body += struct.pack(">i", flash_interval)
    if text_entry is not None:
        body += struct.pack(">i", text_entry)
    return body


STATUS_DATA = {
    "status_1_4_0_76": version(1, 4, 0, 76) + struct.pack(">i", 2)
    + status_state("0", "", "OFF", 500, -1) + status_state("1", "9", "ON", 500, 7),
    "status_0_9_0_3": version(0, 9, 0, 3) + struct.pack(">i", 1) + status_state("3", "", "Three", None, None),
}


def build(builder, description, resource):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "project.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(description, f)
        plain = os.path.join(work, "resources")
        subprocess.run([builder, "--resources", plain, path, os.path.join(work, "project")], check=True)
        with open(os.path.join(plain, resource), "rb") as f:
            return f.read()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "project_records")
    os.makedirs(corpus, exist_ok=True)
    files = {}
    for name, (description, resource, prefix) in PROJECTS.items():
        files[name] = (prefix, build(sys.argv[1], description, resource))
    for name, pairs in SLAVE_RECORDS.items():
        body = b"".join(qbytes(key.encode()) + qvariant(value) for key, value in pairs)
        files[name] = (b"\x07" + bytes([len(pairs)]), body)
    for name, body in STATUS_DATA.items():
        files[name] = (b"\x08", body)
    for name, (prefix, data) in files.items():
        for seed, body in ((name, data), ("cut_" + name, data[: len(data) * 3 // 5])):
            with open(os.path.join(corpus, seed), "wb") as f:
                f.write(prefix + body)


if __name__ == "__main__":
    main()
