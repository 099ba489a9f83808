#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the demo need.
set -euo pipefail
PKGS=(
  cmake ninja-build g++ clang libclang-rt-14-dev ccache pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5serialport5-dev qtscript5-dev
  # SVG pictures of screens; lrelease for the project builder's translations.
  libqt5svg5-dev qttools5-dev-tools
  libmodbus-dev socat mbpoll sqlite3 procps
  # The data-log export reads rows through SQLite's own interface (the library Qt's driver uses).
  libsqlite3-dev
  # pymodbus 3.0 imports serial_asyncio for any client; without recommends it is not pulled in.
  python3 python3-pymodbus python3-serial python3-serial-asyncio
  # The screens' default sans-serif (rendering tests are judged against its metrics;
  # a bare Debian has no DejaVu and falls back to another family).
  xvfb xauth x11-utils imagemagick fonts-droid-fallback fonts-dejavu-core fonts-dejavu-extra
  # The supervisor's display server (its CMake files need Qt5Quick) and the
  # runtime as its client; the keymap data of the compositor's seat.
  libqt5waylandcompositor5-dev qtdeclarative5-dev qtwayland5 xkb-data
  # QWindowSystemInterface in the long-press dialog's test; the shared segment read from Python.
  qtbase5-private-dev python3-sysv-ipc
  # Taps and keys as a user gives them (end-to-end tests under Xvfb).
  xdotool
  # WMF and EMF pictures (drawn through their SVG output); the fonts libwmf asks for.
  libwmf-dev libemf2svg-dev fonts-urw-base35
  # libwmf's pkg-config links these; its -dev package does not pull their -dev packages.
  libjpeg-dev libpng-dev libexpat1-dev
  # Renders the programs' pictures from their SVG sources at build time.
  librsvg2-bin
)
# The pymodbus slave of the tests opens its serial line through pyserial.
PKGS+=(python3-serial python3-serial-asyncio)
# Bar and QR code items: libzint draws Code 128, libqrencode makes QR codes.
PKGS+=(libzint-dev)
PKGS+=(libqrencode-dev)
# Their tests: the zint CLI as reference, zbarimg reads the codes back, gifsicle makes GIF fixtures.
PKGS+=(zint)
PKGS+=(zbar-tools)
PKGS+=(gifsicle)
# Saved flow-diagram files are checked against their grammar by xmllint.
PKGS+=(libxml2-utils)
# PC-tool link: project and firmware archives (QuaZip), firmware signatures (OpenSSL);
# the archive tools its tests make hostile archives and keys with.
PKGS+=(libquazip1-qt5-dev libssl-dev zip unzip openssl)
# USB laser printing: the page converter foo2zjs (and zjsdecode, which the tests decode pages with);
# foomatic-filters is the light choice of its filter dependency.
PKGS+=(printer-driver-foo2zjs foomatic-filters)
# The pinyin keyboard's dictionary is built from this Rime table (Apache-2.0).
PKGS+=(rime-data-pinyin-simp)
# The demo's steps read the texts an operator is shown (messages, labels, units) back from grabs.
PKGS+=(tesseract-ocr tesseract-ocr-eng)
# MQTT: the client library of the runtime's link, the broker of the tests and the demo, the
# command-line clients and paho as independent peers.
PKGS+=(libmosquitto-dev mosquitto mosquitto-clients python3-paho-mqtt)
# Remote database and mail: Qt's MySQL and ODBC drivers with unixODBC and the MariaDB ODBC driver,
# MariaDB's server and CLI for the tests and the demo, libcurl for SMTP, aiosmtpd as the mail sink.
PKGS+=(libqt5sql5-mysql libqt5sql5-odbc unixodbc odbc-mariadb mariadb-server mariadb-client)
PKGS+=(libcurl4-openssl-dev python3-aiosmtpd)
# Removable-disk tests: a FAT image made with mkfs.vfat, loop-mounted where the kernel lets them.
PKGS+=(dosfstools)
# PLC transfer tests: the controller doubles and golden frames check their CRCs with crcmod.
PKGS+=(python3-crcmod)
# EtherNet/IP: our scanner's captured frames are decoded by an independent dissector.
PKGS+=(tshark)
# Time and Wi-Fi tests: chronyd as a loopback time server, wpa_cli and wpa_passphrase as
# independent checks of the supplicant protocol (services held back below: no daemon starts).
PKGS+=(chrony wpasupplicant)
# Installing a server package must not start its service here (nor ask a public time pool):
# a policy-rc.d answering 101 holds every service back where none is in place.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null && $SUDO chmod 755 /usr/sbin/policy-rc.d
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The S7 and MC peers of the tests (node-snap7, nodes7 and mcprotocol 0.1.2 from npm, installed by a
# CMake step into the build folder): node-gyp builds node-snap7 with python3,
# make and g++; node and npm come from Debian only where no node is there.
S7_PKGS=(python3 make g++)
command -v node >/dev/null 2>&1 || S7_PKGS+=(nodejs npm libnode-dev)
s7_missing=()
for p in "${S7_PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || s7_missing+=("$p")
done
if [ ${#s7_missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${s7_missing[@]}"
fi
