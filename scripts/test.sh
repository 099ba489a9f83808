#!/usr/bin/env bash
# Installs what is missing, builds the whole tree with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the test suite.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/deps.sh"
BUILD="${BUILD_DIR:-$ROOT/build-test}"
# Under the sanitizers a precompiled Qt header is ~100 MB and loading it in every
# source costs more than parsing the few headers each source includes (measured:
# 17 CPU minutes without, 28 with one shared header, 47 with one per target).
# Line tables (-g1) are all the sanitizers' reports need; full debug information
# makes compiling and linking markedly slower.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPANEL_SANITIZE=ON -DPANEL_TESTS=ON \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" > "$BUILD.configure.log" 2>&1 || { cat "$BUILD.configure.log"; exit 1; }
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" --timeout 300
