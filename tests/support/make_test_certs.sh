#!/usr/bin/env bash
# Writes the TLS files of the MQTT tests into FOLDER with openssl:
#   ca.crt/ca.key            the test CA
#   other-ca.crt             a CA that signed nothing here
#   server.crt/server.key    the broker: CN localhost, names localhost and 127.0.0.1
#   wrong-name.crt/.key      the broker under another name only (broker.invalid)
#   expired.crt/.key         the broker's names, valid in 2020 only
#   client.crt/client.key    a client of the test CA
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"
quiet() { "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; }
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 30 -subj "/CN=Panel Test CA"
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.crt -days 30 -subj "/CN=Other CA"
# An openssl ca of its own, for certificates with dates of our choosing.
mkdir -p ca.db
: > ca.db/index.txt
echo 1000 > ca.db/serial
cat > ca.cnf <<CNF
[ ca ]
default_ca = test
[ test ]
dir = .
database = ca.db/index.txt
serial = ca.db/serial
new_certs_dir = ca.db
certificate = ca.crt
private_key = ca.key
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[ any ]
commonName = supplied
[ server ]
subjectAltName = DNS:localhost,IP:127.0.0.1
[ wrong ]
subjectAltName = DNS:broker.invalid
[ client ]
extendedKeyUsage = clientAuth
CNF
sign() { # name, subject, extensions, then openssl ca's date options
  local name="$1" subject="$2" extensions="$3"
  shift 3
  quiet openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "$subject"
  quiet openssl ca -batch -config ca.cnf -in "$name.csr" -out "$name.crt" -extensions "$extensions" -notext "$@"
}
sign server "/CN=localhost" server -days 30
sign wrong-name "/CN=broker.invalid" wrong -days 30
sign expired "/CN=localhost" server -startdate 20200101000000Z -enddate 20200201000000Z
sign client "/CN=panel-client" client -days 30
chmod 0644 ./*.key
