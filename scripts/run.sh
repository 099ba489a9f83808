#!/usr/bin/env bash
# Installs what is missing, builds the panel in Release and runs it on the demo project.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/deps.sh"
BUILD="${BUILD_DIR:-$ROOT/build-release}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPANEL_TESTS=OFF -DPANEL_BENCH=ON
cmake --build "$BUILD" -j "$JOBS"
if [ -x "$BUILD/bin/PanelRuntime" ]; then
  export PANEL_ROOT="${PANEL_ROOT:-$(mktemp -d)}"
  exec "$BUILD/bin/PanelRuntime" "$ROOT/demo" default
fi
echo "The runtime program (PanelRuntime) is not built yet: the libraries and benchmarks are in $BUILD/bin."
