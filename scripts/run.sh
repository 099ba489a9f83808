#!/usr/bin/env bash
# Builds the panel in Release and runs it as a panel does: PanelAutoStart, the
# supervisor and display server, starts PanelRuntime on the demo project
# against the bundled Modbus simulator (127.0.0.1:1502). Both programs and
# their libraries are installed into $PANEL_ROOT/home/velantra/ (a temporary
# root) and the demo project into default/ there: the supervisor's project
# folder and the runtime's default folder are then one folder. The supervisor's
# panel-sized window appears on $DISPLAY or on an Xvfb of its own; once the
# runtime shows in it, a screenshot is saved into <build>/screenshots/ and its
# path printed. Ctrl-C, or RUN_SECONDS=n, stops the supervisor (which stops the
# runtime), the simulator and Xvfb.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/deps.sh" run
BUILD="${BUILD_DIR:-$ROOT/build-release}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPANEL_TESTS=OFF -DPANEL_BENCH=ON > "$BUILD.configure.log" 2>&1 \
  || { cat "$BUILD.configure.log"; exit 1; }
cmake --build "$BUILD" -j "$JOBS"

WORK="$(mktemp -d)"
export PANEL_ROOT="$WORK/root"
mkdir -p "$PANEL_ROOT"
SIM_PID=""
BROKER_PID=""
DB_PID=""
SINK_PID=""
EIP_SIM_PID=""
XVFB_PID=""
PANEL_PID=""
OPCUA_PID=""

stop() { # pid, seconds to wait before SIGKILL
  local pid="$1" wait_s="$2"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq $((wait_s * 10))); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  stop "$PANEL_PID" 20
  stop "$SIM_PID" 3
  stop "$BROKER_PID" 3
  stop "$DB_PID" 20
  stop "$SINK_PID" 3
  stop "$OPCUA_PID" 5
  stop "$EIP_SIM_PID" 3
  stop "$XVFB_PID" 3
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 0' INT TERM

# The controller.
"$BUILD/bin/ModbusSimulator" --tcp 1502 --keep < /dev/null > "$WORK/simulator.out" 2> "$WORK/simulator.err" &
SIM_PID=$!
for _ in $(seq 50); do
  grep -q '^ready' "$WORK/simulator.out" 2>/dev/null && break
  kill -0 "$SIM_PID" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^ready' "$WORK/simulator.out" 2>/dev/null; then
  if grep -q 'taken' "$WORK/simulator.err" 2>/dev/null; then
    echo "run.sh: TCP port 1502 is taken: the demo's Modbus simulator cannot listen there." >&2
    echo "        Stop whatever listens on it (ss -ltnp 'sport = :1502') and run again." >&2
  else
    echo "run.sh: the Modbus simulator did not start:" >&2
    cat "$WORK/simulator.err" >&2
  fi
  exit 1
fi

# The demo's MQTT broker (screen "MQTT"): a mosquitto of this run's own on
# 127.0.0.1:18883; without it the panel runs on and shows the link alarm.
BROKER_PORT=18883
mkdir -p "$WORK/broker"
printf 'listener %s 127.0.0.1\nallow_anonymous true\nuser %s\n' "$BROKER_PORT" "$(id -un)" > "$WORK/broker/mosquitto.conf"
if ! command -v mosquitto > /dev/null; then
  echo "run.sh: mosquitto is missing: the demo's MQTT screen shows its link lost." >&2
elif (exec 3<> "/dev/tcp/127.0.0.1/$BROKER_PORT") 2> /dev/null; then
  echo "run.sh: TCP port $BROKER_PORT is taken: the demo's MQTT broker cannot listen there." >&2
else
  mosquitto -c "$WORK/broker/mosquitto.conf" > "$WORK/broker/mosquitto.log" 2>&1 &
  BROKER_PID=$!
  sleep 0.3
  kill -0 "$BROKER_PID" 2> /dev/null \
    || echo "run.sh: the demo's MQTT broker did not start: $(tail -n1 "$WORK/broker/mosquitto.log")" >&2
fi

# The demo's remote database and mail sink (screen "Remote DB"): a mariadbd of this run's own
# (temporary data folder) on 127.0.0.1:13306 with the database "plant" and its table "panel_cmd",
# and an aiosmtpd sink on 127.0.0.1:10025 (the mails in $WORK/mail.log); without them the panel
# runs on and shows the link alarm.
DB_PORT=13306
MAIL_PORT=10025
if ! command -v mariadbd > /dev/null && [ ! -x /usr/sbin/mariadbd ]; then
  echo "run.sh: mariadbd is missing: the demo's Remote DB screen shows its link lost." >&2
elif (exec 3<> "/dev/tcp/127.0.0.1/$DB_PORT") 2> /dev/null; then
  echo "run.sh: TCP port $DB_PORT is taken: the demo's database cannot listen there." >&2
else
  mkdir -p "$WORK/db"
  if mariadb-install-db --no-defaults --datadir="$WORK/db/data" --user="$(id -un)" \
      --auth-root-authentication-method=socket --skip-test-db > "$WORK/db/install.log" 2>&1; then
    /usr/sbin/mariadbd --no-defaults --datadir="$WORK/db/data" --user="$(id -un)" --port="$DB_PORT" \
      --bind-address=127.0.0.1 --socket="$WORK/db/sock" --pid-file="$WORK/db/pid" --skip-log-bin \
      --log-error="$WORK/db/error.log" > /dev/null 2>&1 &
    DB_PID=$!
    for _ in $(seq 300); do
      [ -S "$WORK/db/sock" ] && break
      kill -0 "$DB_PID" 2> /dev/null || break
      sleep 0.1
    done
    mariadb --no-defaults -S "$WORK/db/sock" -u root -e "CREATE DATABASE plant;
      CREATE USER 'panel'@'%' IDENTIFIED BY 'panel-pw'; GRANT ALL ON plant.* TO 'panel'@'%';
      CREATE TABLE plant.panel_cmd(Id int unsigned primary key auto_increment, DateTime datetime, setpoint int);
      INSERT INTO plant.panel_cmd(DateTime, setpoint) VALUES (now(), 250), (now(), 275);" 2> "$WORK/db/cli.err" \
      || echo "run.sh: the demo's database did not start: $(tail -n1 "$WORK/db/error.log" "$WORK/db/cli.err" 2>/dev/null | tail -n1)" >&2
  else
    echo "run.sh: the demo's database could not be made: $(tail -n1 "$WORK/db/install.log")" >&2
  fi
fi
if ! /usr/bin/python3 -c 'import aiosmtpd' 2> /dev/null; then
  echo "run.sh: aiosmtpd is missing: the demo's mails find no server." >&2
elif (exec 3<> "/dev/tcp/127.0.0.1/$MAIL_PORT") 2> /dev/null; then
  echo "run.sh: TCP port $MAIL_PORT is taken: the demo's mail sink cannot listen there." >&2
else
  /usr/bin/python3 -m aiosmtpd -n -c aiosmtpd.handlers.Debugging -l "127.0.0.1:$MAIL_PORT" > "$WORK/mail.log" 2>&1 &
  SINK_PID=$!
fi

# The OPC UA server of the demo's connection 3 (node-opcua from the build's npm step,
# demo/opcua_space.json) on 127.0.0.1:4840. Without it the panel runs on and the
# "OPC UA" screen shows the connection's failure.
if [ -f "$BUILD/opcuapeer/node_modules/node-opcua/package.json" ] && command -v node > /dev/null; then
  NODE_PATH="$BUILD/opcuapeer/node_modules" node "$ROOT/tests/support/opcua_test_server.js" --keep \
    --space "$ROOT/demo/opcua_space.json" --port 4840 --pki "$WORK/opcua-pki" \
    < /dev/null > "$WORK/opcua.out" 2> "$WORK/opcua.err" &
  OPCUA_PID=$!
  for _ in $(seq 300); do
    grep -q '^ready' "$WORK/opcua.out" 2>/dev/null && break
    kill -0 "$OPCUA_PID" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '^ready' "$WORK/opcua.out" 2>/dev/null \
    || echo "run.sh: the demo's OPC UA server did not start on 127.0.0.1:4840 (port taken? see $WORK/opcua.err); the panel runs on without it." >&2
else
  echo "run.sh: node-opcua is not installed (the build's opcua_peers step); the demo's OPC UA screen shows its connection's failure." >&2
fi

# The tag controller of connection 4 "Tag PLC" (EtherNet/IP on 127.0.0.1:44818). One that cannot
# start is reported in one line: the panel runs on, its screen showing the link alarm.
/usr/bin/python3 "$ROOT/tools/EipSimulator/eip_simulator.py" --port 44818 --tags demo < /dev/null \
  > "$WORK/eipsim.out" 2> "$WORK/eipsim.err" &
EIP_SIM_PID=$!
for _ in $(seq 50); do
  grep -q '^ready' "$WORK/eipsim.out" 2>/dev/null && break
  kill -0 "$EIP_SIM_PID" 2>/dev/null || break
  sleep 0.1
done
grep -q '^ready' "$WORK/eipsim.out" 2>/dev/null \
  || echo "run.sh: the tag controller simulator did not start ($(tail -n1 "$WORK/eipsim.err" 2>/dev/null)); \"Tag PLC\" shows its link alarm." >&2

# The display.
if [ -z "${DISPLAY:-}" ]; then
  cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
  : > "$WORK/server.auth"
  xauth -q -f "$WORK/server.auth" add :0 . "$cookie"
  Xvfb -displayfd 3 -auth "$WORK/server.auth" -nolisten tcp -screen 0 1024x768x24 3> "$WORK/display" 2> "$WORK/xvfb.err" &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || { cat "$WORK/xvfb.err" >&2; exit 1; }
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$WORK/display")"
  export XAUTHORITY="$WORK/client.auth"
  : > "$XAUTHORITY"
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
fi

# The panel's program folder, as on a panel.
PROGRAMS="$PANEL_ROOT/home/velantra"
cmake --install "$BUILD" --prefix "$PROGRAMS" > "$WORK/install.log" || { cat "$WORK/install.log"; exit 1; }
mkdir -p "$PROGRAMS/default" "$PANEL_ROOT/dev"
# The supervisor feeds the board's watchdog: here a plain file takes the feeds.
: > "$PANEL_ROOT/dev/watchdog"
# The USB laser printer: a plain file as its node, its device id beside it, a stand-in firmware.
: > "$PANEL_ROOT/dev/lp0"
printf 'MFG:Hewlett-Packard;MDL:HP LaserJet 1020;CMD:ACL;' > "$PANEL_ROOT/dev/lp0.id"
mkdir -p "$PANEL_ROOT/fireware" && printf 'stand-in firmware\n' > "$PANEL_ROOT/fireware/sihp1020.dl"
# The project: its resources, settings and databases, the servo alarm table, the
# pictures its screens name, its plug-ins and the documents of its Documents screen.
bash "$ROOT/scripts/install-demo-project.sh" "$BUILD/demo" "$PROGRAMS/default"
# The controller's program folder with the sample programs of the G-code view.
mkdir -p "$PANEL_ROOT/App/PlcLogic/_cnc"
cp "$BUILD/demo/cnc/"*.nc "$PANEL_ROOT/App/PlcLogic/_cnc/" 2> /dev/null || true

# The supervisor, which starts the runtime as a client of its display.
# Started in its own folder, as on a panel: its statements ("LICENSE.*") lie there.
(cd "$PROGRAMS" && QT_QPA_PLATFORM=xcb exec ./PanelAutoStart) > "$WORK/panel.out" 2>&1 &
PANEL_PID=$!
LOG="$PANEL_ROOT/logs/PanelAutoStart/PanelAutoStart.txt"
# Up once the long-press window of start-up is over and the update server exists.
ready=""
for _ in $(seq 300); do
  kill -0 "$PANEL_PID" 2>/dev/null || break
  if grep -q 'PullRuntimeThread(0)' "$LOG" 2>/dev/null && xwininfo -name PanelAutoStart 2>/dev/null | grep -q 'IsViewable'; then
    ready=1; break
  fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "run.sh: the panel did not come up:" >&2
  cat "$WORK/panel.out" >&2
  exit 1
fi
sleep 2   # let the runtime's first screen paint
window="$(xwininfo -name PanelAutoStart | awk '/Window id:/ { print $4 }')"
mkdir -p "$BUILD/screenshots"
shot="$BUILD/screenshots/PanelAutoStart-$(date +%Y%m%d-%H%M%S).png"
import -window "$window" "$shot"
echo "$shot"
echo "The panel runs on $DISPLAY (logs in $PANEL_ROOT/logs); Ctrl-C stops it." >&2

if [ -n "${RUN_SECONDS:-}" ]; then
  for _ in $(seq $((RUN_SECONDS * 10))); do
    kill -0 "$PANEL_PID" 2>/dev/null || break
    sleep 0.1
  done
else
  wait "$PANEL_PID" || true
fi
