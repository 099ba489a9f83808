#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and
# runs each one for a while on a scratch copy of its corpus from tests/fuzz.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
#
# FUZZ_BUILD_DIR chooses the build folder (default: build-fuzz in the tree).
# A finding stops that target; its input is kept under <build>/fuzz-artifacts/
# and the script exits non-zero.
set -euo pipefail

seconds=${1:-60}
shift || true
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(modbus_answer project_records exchange_frames s7_answer ppi_answer screen_resource monitor_answer mc_answer
    fins_answer hostlink_answer ntlink_answer remote_call channel_frames resource_file
    translation_catalogue link_answer g5m_brisk_answer
    keyence_answer mewtocol_answer small_serial_answer koyo_answer yaskawa_answer
    ua_transport ua_secure_channel ua_services ua_certificate
    eip_encapsulation cip_reply)
fi

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1

# Everything is instrumented for coverage; only the fuzz targets link libFuzzer.
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DPANEL_FUZZ=ON -DPANEL_TESTS=OFF -DPANEL_SANITIZE=ON >/dev/null
cmake --build "$build" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  corpus=$root/tests/fuzz/corpus/$target
  work=$(mktemp -d)
  artifacts=$build/fuzz-artifacts/$target
  mkdir -p "$artifacts"
  if [ -d "$corpus" ]; then
    cp -r "$corpus"/. "$work"/
  fi
  echo "== $target: ${seconds}s on a copy of $corpus"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$work" 2>"$build/fuzz-$target.log"; then
    echo "!! $target: finding, see $build/fuzz-$target.log and $artifacts"
    status=1
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb|new_units_added)|^Done ' "$build/fuzz-$target.log" || true
  rm -rf "$work"
done
exit $status
