#!/usr/bin/python3
"""Seeds of the OPC UA fuzz targets from exchanges with node-opcua.

The exchanges are what the server sent our client through a relay that kept
both directions (socat -r client.bin -R server.bin TCP-LISTEN:... TCP:...):
one session without security (server_none.bin) and one signed
(server_sign.bin), each with its endpoint query, reads, writes, browsing, a
subscription with data changes and the session's end.

    make_ua_seeds.py server_none.bin server_sign.bin <corpus folder>
"""
import os
import struct
import subprocess
import sys
import tempfile

SERVICES = {634: 0, 676: 1, 530: 2, 536: 2, 464: 3, 470: 4, 431: 5, 425: 6, 790: 7, 850: 8, 784: 8, 754: 9, 829: 10}


def chunks(stream):
    at = 0
    while at + 8 <= len(stream):
        size = struct.unpack_from('<I', stream, at + 4)[0]
        if size < 8 or at + size > len(stream):
            break
        yield stream[at:at + size]
        at += size


def node_id(body):
    kind = body[0]
    if kind == 0:
        return body[1], 2
    if kind == 1:
        return struct.unpack_from('<H', body, 2)[0], 4
    if kind == 2:
        return struct.unpack_from('<I', body, 3)[0], 7
    return None, 0


def first_der(data):
    at = data.find(b'\x30\x82')
    while at >= 0:
        length = struct.unpack_from('>H', data, at + 2)[0]
        if length > 500 and at + 4 + length <= len(data):
            return data[at:at + 4 + length]
        at = data.find(b'\x30\x82', at + 1)
    return None


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def main():
    none_path, sign_path, corpus = sys.argv[1:4]
    none = open(none_path, 'rb').read()
    sign = open(sign_path, 'rb').read()
    write(os.path.join(corpus, 'ua_transport'), 'node_opcua_none', none)
    write(os.path.join(corpus, 'ua_transport'), 'node_opcua_sign', sign)
    write(os.path.join(corpus, 'ua_transport'), 'error_reply',
          b'ERRF' + struct.pack('<II', 8 + 4 + 4 + 6, 0x80AC0000) + struct.pack('<i', 6) + b'nope!!')
    write(os.path.join(corpus, 'ua_transport'), 'chunk_too_large',
          none[:28] + b'MSGF' + struct.pack('<I', 0x7FFFFFFF))
    write(os.path.join(corpus, 'ua_secure_channel'), 'node_opcua_none', b'\x00' + none)
    counts = {}
    certificate = None
    for chunk in chunks(none):
        if chunk[:3] != b'MSG':
            continue
        body = chunk[24:]
        number, used = node_id(body)
        if number in SERVICES:
            counts[number] = counts.get(number, 0) + 1
            write(os.path.join(corpus, 'ua_services'), 'answer_%d_%d' % (number, counts[number]),
                  bytes([SERVICES[number]]) + body[used:])
        if number == 464 and certificate is None:
            certificate = first_der(body)
    write(os.path.join(corpus, 'ua_services'), 'node_id_text', b'\x0bns=2;s=Line1.Speed')
    pieces = b''.join(bytes([kind, 1, 3, 4]) + bytes(range(32)) for kind in range(4))
    for choice in range(1, 7):
        write(os.path.join(corpus, 'ua_secure_channel'), 'sealed_%d' % choice, bytes([choice, 1]) + pieces)
        write(os.path.join(corpus, 'ua_secure_channel'), 'raw_%d' % choice, bytes([choice, 0]) + none[:200])
    if certificate:
        write(os.path.join(corpus, 'ua_certificate'), 'node_opcua_server.der', certificate)
        write(os.path.join(corpus, 'ua_certificate'), 'cut.der', certificate[:len(certificate) // 2])
    with tempfile.TemporaryDirectory() as folder:
        key, der = os.path.join(folder, 'k.pem'), os.path.join(folder, 'c.der')
        subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-outform', 'DER',
                        '-out', der, '-days', '365', '-subj', '/CN=seed/O=Organization/C=CN',
                        '-addext', 'subjectAltName=URI:urn:seed:server'],
                       check=True, capture_output=True)
        write(os.path.join(corpus, 'ua_certificate'), 'self_signed.der', open(der, 'rb').read())


if __name__ == '__main__':
    main()
