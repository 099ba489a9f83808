#!/usr/bin/env bash
# Installs what is missing, builds the whole tree with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the test suite.
set -euo pipefail
source "$(dirname "$0")/env.sh"
# A test whose peer program or package is missing fails here, naming the package
# to install, instead of skipping (tests/support/RequirePeer.h): a green run is
# one in which every test ran. CI=false turns such failures back into skips.
export CI="${CI:-true}"
bash "$ROOT/scripts/deps.sh" test
BUILD="${BUILD_DIR:-$ROOT/build-test}"
# Each phase reports its wall time and the CPU time it used (user and system,
# children included), so that a slow run on a busy machine can be told apart
# from a slow build.
TIMEFORMAT="%R s wall, %U s user, %S s sys"
# Under the sanitizers a precompiled Qt header is ~100 MB and loading it in every
# source costs more than parsing the few headers each source includes (measured:
# 17 CPU minutes without, 28 with one shared header, 47 with one per target).
# Line tables (-g1) are all the sanitizers' reports need; full debug information
# makes compiling and linking markedly slower.
# The benchmarks are built too (not run): the run command's Release build
# builds them, so one that no longer compiles must stop here first.
# The load beside each phase: a slow phase on a busy machine is told apart from a slow build.
echo "configure: $(date +%T), load $(cut -d' ' -f1-3 /proc/loadavg)"
time cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPANEL_SANITIZE=ON -DPANEL_TESTS=ON -DPANEL_BENCH=ON \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" > "$BUILD.configure.log" 2>&1 || { cat "$BUILD.configure.log"; exit 1; }
echo "build: $(date +%T), load $(cut -d' ' -f1-3 /proc/loadavg)"
time cmake --build "$BUILD" -j "$JOBS"
# Every source also compiles on its own (the builds without unity batches):
# a source of a batch is parsed alone through ccache, within a time budget.
echo "compile alone: $(date +%T), load $(cut -d' ' -f1-3 /proc/loadavg)"
time python3 "$ROOT/scripts/compile-alone.py" "$BUILD" "$JOBS"
cd "$BUILD"
# Most tests wait on peers, timers and child processes (one uses about half a
# core on average), so CTest runs twice as many tests as there are build jobs:
# on 2 cores the suite then keeps both busy. CTEST_JOBS overrides it.
CTEST_JOBS="${CTEST_JOBS:-$((2 * JOBS))}"
echo "test: $(date +%T), load $(cut -d' ' -f1-3 /proc/loadavg), $CTEST_JOBS tests at a time"
status=0
time ctest --output-on-failure -j "$CTEST_JOBS" --timeout 300 || status=$?
echo "end: $(date +%T), load $(cut -d' ' -f1-3 /proc/loadavg)"
# What did not run, and why (0 on a machine that scripts/deps.sh set up, as root).
python3 "$ROOT/scripts/skipped-tests.py" "$BUILD"
exit "$status"
