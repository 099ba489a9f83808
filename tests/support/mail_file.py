#!/usr/bin/python3
"""Writes a mail file as ":/Email.dat" holds it, independently of the panel's
code: a QDataStream of Qt 4.8 (big-endian), the settings XML as a string,
then per mail a qint32 id and three strings (subject, recipients, body).

    mail_file.py OUT SETTINGS_XML [ID SUBJECT RECIPIENTS BODY]... [--cut N]

A string is a quint32 byte count and UTF-16BE text; --cut drops the last N
bytes (a record cut short)."""
import struct
import sys


def qstring(text):
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def main():
    args = sys.argv[1:]
    cut = 0
    if "--cut" in args:
        at = args.index("--cut")
        cut = int(args[at + 1])
        del args[at:at + 2]
    out, xml, rest = args[0], args[1], args[2:]
    data = qstring(xml)
    for i in range(0, len(rest), 4):
        mail_id, subject, recipients, body = rest[i:i + 4]
        data += struct.pack(">i", int(mail_id)) + qstring(subject) + qstring(recipients) + qstring(body)
    if cut:
        data = data[:-cut]
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
