#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing:
#   deps.sh run    what building the panel and running it on the demo takes
#                  (scripts/run.sh): the build's tools and libraries, the display
#                  and the demo's peers
#   deps.sh test   that, and the peers of the test suite (scripts/test.sh, the default)
# No service of a package installed here starts, nor starts at boot: the demo
# and the tests run instances of their own. Installing chrony (test) removes
# systemd-timesyncd, the time service a Debian machine comes with.
set -euo pipefail
WHAT="${1:-test}"
case "$WHAT" in
  run|test) ;;
  *) echo "deps.sh: run or test, not \"$WHAT\"" >&2; exit 2 ;;
esac

RUN_PKGS=(
  cmake ninja-build g++ ccache pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5serialport5-dev qtscript5-dev
  # SVG pictures of screens; lrelease for the project builder's translations.
  libqt5svg5-dev qttools5-dev-tools
  libmodbus-dev
  # The data-log export reads rows through SQLite's own interface (the library Qt's driver uses).
  libsqlite3-dev
  # The demo's simulators and the build's pinyin dictionary step.
  python3
  # The screens' default sans-serif (a bare Debian has no DejaVu and falls back to another family);
  # the display of scripts/run.sh where there is none, its screenshot and window lookup.
  xvfb xauth x11-utils imagemagick fonts-droid-fallback fonts-dejavu-core fonts-dejavu-extra
  # The supervisor's display server (its CMake files need Qt5Quick) and the
  # runtime as its client; the keymap data of the compositor's seat.
  libqt5waylandcompositor5-dev qtdeclarative5-dev qtwayland5 xkb-data
  # The soft keyboard reaches Qt's window-system interface.
  qtbase5-private-dev
  # WMF and EMF pictures (drawn through their SVG output); the fonts libwmf asks for.
  libwmf-dev libemf2svg-dev fonts-urw-base35
  # libwmf's pkg-config links these; its -dev package does not pull their -dev packages.
  libjpeg-dev libpng-dev libexpat1-dev
  # Renders the programs' pictures from their SVG sources at build time.
  librsvg2-bin
  # Bar and QR code items: libzint draws Code 128, libqrencode makes QR codes.
  libzint-dev libqrencode-dev
  # PC-tool link: project and firmware archives (QuaZip), firmware signatures (OpenSSL).
  libquazip1-qt5-dev libssl-dev
  # USB laser printing: the page converter foo2zjs; foomatic-filters is the light choice of its
  # filter dependency.
  printer-driver-foo2zjs foomatic-filters
  # The pinyin keyboard's dictionary is built from this Rime table (Apache-2.0).
  rime-data-pinyin-simp
  # MQTT: the client library of the runtime's link; the demo's broker.
  libmosquitto-dev mosquitto
  # Remote database and mail: Qt's MySQL and ODBC drivers with unixODBC and the MariaDB ODBC
  # driver, libcurl for SMTP; the demo's MariaDB (server and CLI) and aiosmtpd as its mail sink.
  libqt5sql5-mysql libqt5sql5-odbc unixodbc odbc-mariadb libcurl4-openssl-dev
  mariadb-server mariadb-client python3-aiosmtpd
  # The npm steps of the build (node-opcua, the demo's OPC UA server; the test peers): node-gyp
  # builds node-snap7 with python3, make and g++.
  make
)
# node and npm come from Debian only where no node is there.
command -v node >/dev/null 2>&1 || RUN_PKGS+=(nodejs npm libnode-dev)

TEST_PKGS=(
  # The sanitizer and fuzzing builds of scripts/tsan.sh and scripts/fuzz.sh.
  clang libclang-rt-14-dev
  socat mbpoll sqlite3 procps
  # pymodbus 3.0 imports serial_asyncio for any client; without recommends it is not pulled in.
  # The pymodbus slave of the tests opens its serial line through pyserial.
  python3-pymodbus python3-serial python3-serial-asyncio
  # The shared segment read from Python.
  python3-sysv-ipc
  # Taps and keys as a user gives them (end-to-end tests under Xvfb).
  xdotool
  # Code items: the zint CLI as reference, zbarimg reads the codes back, gifsicle makes GIF fixtures.
  zint zbar-tools gifsicle
  # Saved flow-diagram files are checked against their grammar by xmllint.
  libxml2-utils
  # The archive tools the PC-tool link's tests make hostile archives and keys with.
  zip unzip openssl
  # The demo's steps read the texts an operator is shown (messages, labels, units) back from grabs.
  tesseract-ocr tesseract-ocr-eng
  # MQTT: the command-line clients and paho as independent peers.
  mosquitto-clients python3-paho-mqtt
  # Removable-disk tests: a FAT image made with mkfs.vfat, loop-mounted where the kernel lets them.
  dosfstools
  # PLC transfer tests: the controller doubles and golden frames check their CRCs with crcmod.
  python3-crcmod
  # EtherNet/IP: our scanner's captured frames are decoded by an independent dissector.
  tshark
  # Time and Wi-Fi tests: chronyd as a loopback time server (chrony takes the place of
  # systemd-timesyncd), wpa_cli and wpa_passphrase as independent checks of the supplicant protocol.
  chrony wpasupplicant
)

PKGS=("${RUN_PKGS[@]}")
if [ "$WHAT" = test ]; then PKGS+=("${TEST_PKGS[@]}"); fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
# While installing, a policy-rc.d answering 101 holds every service back (no server starts here,
# nor asks a public time pool); one this script put in place goes again afterwards.
policy=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null && $SUDO chmod 755 /usr/sbin/policy-rc.d
  policy=/usr/sbin/policy-rc.d
  trap '$SUDO rm -f "$policy"' EXIT
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Debian enables a server's service at boot when its package is installed: a service of a package
# installed just now is disabled again (one the machine had before is left as it was).
# Without a systemctl that can, its links go one by one.
disable_at_boot() { # unit
  if ! $SUDO systemctl disable --quiet "$1.service" 2>/dev/null; then
    $SUDO deb-systemd-helper disable "$1.service" 2>/dev/null || true
    if [ -e "/etc/init.d/$1" ]; then $SUDO update-rc.d "$1" disable >/dev/null 2>&1 || true; fi
  fi
}
for service in mosquitto:mosquitto mariadb-server:mariadb chrony:chrony wpasupplicant:wpa_supplicant; do
  for p in "${missing[@]}"; do
    if [ "$p" = "${service%%:*}" ]; then disable_at_boot "${service#*:}"; fi
  done
done
