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
bash "$ROOT/scripts/deps.sh"
BUILD="${BUILD_DIR:-$ROOT/build-release}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPANEL_TESTS=OFF -DPANEL_BENCH=ON > "$BUILD.configure.log" 2>&1 \
  || { cat "$BUILD.configure.log"; exit 1; }
cmake --build "$BUILD" -j "$JOBS"

WORK="$(mktemp -d)"
export PANEL_ROOT="$WORK/root"
mkdir -p "$PANEL_ROOT"
SIM_PID=""
XVFB_PID=""
PANEL_PID=""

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
cp "$BUILD/demo/runtime.bin" "$BUILD/demo/runtime.ini" "$BUILD/demo/runtime.db" "$PROGRAMS/default/"

# The supervisor, which starts the runtime as a client of its display.
QT_QPA_PLATFORM=xcb "$PROGRAMS/PanelAutoStart" > "$WORK/panel.out" 2>&1 &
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
