#!/usr/bin/python3
"""Writes the seed inputs of keyence_answer, mewtocol_answer and
small_serial_answer: byte 0 the device, byte 1 the planned block, then the
answers of the golden frames as the controllers send them."""
import os

STX, ETX, EOT, ACK, NAK = b"\x02", b"\x03", b"\x04", b"\x06", b"\x15"


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed_" + name), "wb") as f:
        f.write(data)


def hex2(v):
    return b"%02X" % (v & 0xFF)


def bcc(text):
    x = 0
    for c in text:
        x ^= c
    return text + hex2(x) + b"\r"


def fatek(text):
    head = STX + text
    return head + hex2(sum(head)) + ETX


def masterk(letter, text, first=ACK):
    head = first + letter + text
    return head + hex2(sum(head)) + EOT


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "corpus", "keyence_answer")
    for device, name in ((0, "serial"), (1, "tcp")):
        write(folder, name + "_words", bytes([device, 0]) + b"00012 00345 65535\r\n")
        write(folder, name + "_write", bytes([device, 1]) + b"OK\r\n")
        write(folder, name + "_refusal", bytes([device, 0]) + b"E1\r\n")
        write(folder, name + "_contacts", bytes([device, 2]) + b"OK\r\n"
              + b" ".join(b"1" if i % 3 == 0 else b"0" for i in range(32)) + b"\r\n")
        write(folder, name + "_double_words", bytes([device, 3]) + b"0305419896 4294967295\r\n")
    write(folder, "two_frames", bytes([0, 4]) + b" ".join([b"00001"] * 300) + b"\r\n"
          + b" ".join([b"00002"] * 100) + b"\r\n")
    write(folder, "bit_write", bytes([0, 5]) + b"00008\r\n" + b"OK\r\n")

    folder = os.path.join(here, "corpus", "mewtocol_answer")
    for device, name in ((0, "serial"), (1, "tcp")):
        write(folder, name + "_words", bytes([device, 0]) + bcc(b"%01$RD" + b"3412" * 10))
        write(folder, name + "_write", bytes([device, 1]) + bcc(b"%01$WD"))
        write(folder, name + "_contact", bytes([device, 2]) + bcc(b"%01$WC"))
        write(folder, name + "_error", bytes([device, 0]) + bcc(b"%01!42"))
        write(folder, name + "_contacts", bytes([device, 3]) + bcc(b"%01$RC" + b"0580" * 2))

    folder = os.path.join(here, "corpus", "small_serial_answer")
    write(folder, "fatek_words", bytes([0, 0]) + fatek(b"01460" + b"1234ABCD"))
    write(folder, "fatek_write", bytes([0, 1]) + fatek(b"01470"))
    write(folder, "fatek_error", bytes([0, 0]) + fatek(b"01461"))
    answer = bytes([0xD2, 0x04, 0xF4, 0x01, 0x07, 0x02, 0x09, 0x00])
    total = (0x4D2 + 0x1F4 + 0x207 + 9 + 1) & 0xFFFF
    write(folder, "aibus_read", bytes([1, 0]) + answer + bytes([total & 0xFF, total >> 8]))
    write(folder, "masterk_words", bytes([2, 0]) + masterk(b"r", b"3412CDAB"))
    write(folder, "masterk_write", bytes([2, 1]) + masterk(b"w", b""))
    write(folder, "masterk_bit", bytes([2, 2]) + masterk(b"o", b""))
    write(folder, "masterk_nak", bytes([2, 0]) + masterk(b"r", b"", NAK))
    write(folder, "fam3_words", bytes([3, 0]) + STX + b"0101OK1234ABCD" + ETX)
    write(folder, "fam3_write", bytes([3, 1]) + STX + b"0101OK" + ETX)
    write(folder, "fam3_bit", bytes([3, 2]) + STX + b"0101OK0008" + ETX + STX + b"0101OK" + ETX)
    write(folder, "fam3tcp_words", bytes([4, 0]) + b"11OK1234ABCD\r\n")
    write(folder, "fam3tcp_refusal", bytes([4, 0]) + b"11ER01\r\n")


if __name__ == "__main__":
    main()
