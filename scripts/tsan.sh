#!/usr/bin/env bash
# Builds the test suite with clang and ThreadSanitizer and runs it: use it
# before a change that touches threads, locks or what threads share.
#
#   scripts/tsan.sh [ctest arguments, e.g. -R tst_CommConnection]
#
# TSAN_BUILD_DIR chooses the build folder (default: build-tsan in the tree);
# TSAN_TARGETS, when set, builds only those targets (the tests to run and
# what they start, e.g. "tst_Scripts VelantraUDRuntime") instead of all;
# every report is kept under <build>/tsan-reports/. Qt's libraries are not
# instrumented: the hand-overs inside Qt's futex-based QMutex, QSemaphore and
# QReadWriteLock are invisible to ThreadSanitizer, so scripts/tsan-qt-sync.cpp,
# preloaded into every process of the run, tells it about each lock and
# unlock our code makes. scripts/tsan.supp names what stays invisible, each
# entry with its reason.
#
# Exit status: 1 when any report remains after the suppressions (every one is
# listed); else 2 when any test failed (a failed check, a crash, a time-out
# or any other nonzero exit); else 0.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/deps.sh" test
BUILD="${TSAN_BUILD_DIR:-$ROOT/build-tsan}"
REPORTS="$BUILD/tsan-reports"
FLAGS="-fsanitize=thread -fno-omit-frame-pointer -O1"
# One translation unit per source: reports name their own file, and the tree
# shares the compiler cache with other checkouts (unity files hold absolute paths).

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPANEL_TESTS=ON -DPANEL_SANITIZE=OFF -DPANEL_WARNINGS_AS_ERRORS=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DPANEL_UNITY_BUILD=OFF \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread > "$BUILD.configure.log" 2>&1 || { cat "$BUILD.configure.log"; exit 1; }
# Each test's own time limit is set for the AddressSanitizer build; under
# ThreadSanitizer the same work takes several times as long (TSAN_TIMEOUT_SCALE,
# default 4). CMake rewrites these files only when their tests change: a
# scaled file carries a mark with its factor, so it is not scaled twice and a
# run with another factor rescales it from the one it holds.
SCALE="${TSAN_TIMEOUT_SCALE:-4}"
[[ "$SCALE" =~ ^[1-9][0-9]*$ ]] || { echo "TSAN_TIMEOUT_SCALE must be a whole number above 0" >&2; exit 1; }
while read -r file; do
  held=$(sed -n 's/^# timeouts scaled for ThreadSanitizer\( by \([0-9]*\)\)\{0,1\}$/\2/p' "$file" | tail -1)
  if grep -q '^# timeouts scaled' "$file"; then
    held="${held:-4}"
  else
    held=1
  fi
  [ "$held" = "$SCALE" ] && continue
  perl -pi -e 's/\bTIMEOUT "(\d+)"/"TIMEOUT \"" . int($1 \/ '"$held"' * '"$SCALE"') . "\""/ge;
               s/^# timeouts scaled.*\n//' "$file"
  echo "# timeouts scaled for ThreadSanitizer by $SCALE" >> "$file"
done < <(find "$BUILD" -name CTestTestfile.cmake)
# The tests' own waits for the programs they drive grow by the same factor
# (tests/support/TestTimeScale.h), and so does Qt Test's limit per test
# function (5 minutes by default), which a scaled wait could outlast.
export PANEL_TEST_TIME_SCALE="$SCALE"
export QTEST_FUNCTION_TIMEOUT=$((300000 * SCALE))
# shellcheck disable=SC2086 # a list of target names
cmake --build "$BUILD" -j "$JOBS" ${TSAN_TARGETS:+--target $TSAN_TARGETS}
# Not instrumented itself; the programs the tests start (python, socat, node)
# load it, and Qt with it, unchanged.
SYNC="$BUILD/libtsan-qt-sync.so"
clang++ -std=c++17 -shared -fPIC -O1 -Wall -Wextra -Werror -DQT_NO_VERSION_TAGGING \
  $(pkg-config --cflags Qt5Core) \
  -I"$(pkg-config --variable=includedir Qt5Core)/QtCore/$(pkg-config --modversion Qt5Core)" \
  -I"$(pkg-config --variable=includedir Qt5Core)/QtCore/$(pkg-config --modversion Qt5Core)/QtCore" \
  -o "$SYNC" "$ROOT/scripts/tsan-qt-sync.cpp" $(pkg-config --libs Qt5Core) -ldl

rm -rf "$REPORTS"
mkdir -p "$REPORTS"
# A report does not change a test's exit status (exitcode=0): ctest's verdict
# is the test's own (a failed check, a crash, a time-out, any nonzero exit),
# and the reports are counted from their files. The embedded build only
# builds the project once more.
export LD_PRELOAD="$SYNC${LD_PRELOAD:+:$LD_PRELOAD}"
export TSAN_OPTIONS="suppressions=$ROOT/scripts/tsan.supp log_path=$REPORTS/tsan exitcode=0 halt_on_error=0 second_deadlock_stack=1"
set +e
ctest --test-dir "$BUILD" -j "$JOBS" --timeout 600 --output-on-failure -E '^embedded_build$' "$@" \
  > "$BUILD/tsan-ctest.log" 2>&1
ctest_status=$?

# Every test ctest counts as failed, with its first failed check if it printed one.
own_failures=""
if [ $ctest_status -ne 0 ]; then
  own_failures=$(sed -n '/The following tests FAILED:/,$p' "$BUILD/tsan-ctest.log" | grep -E '^\s+[0-9]+ - ' || true)
  [ -n "$own_failures" ] || own_failures="ctest ended with status $ctest_status"
  own_failures="$own_failures"$'\n'"$(grep -E '^FAIL!  :|QFATAL' "$BUILD/tsan-ctest.log" | head -40 || true)"
fi
reports=$(cat "$REPORTS"/tsan.* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
echo "== ThreadSanitizer: $reports report(s) in $(ls "$REPORTS" | wc -l) process(es); ctest summary:"
grep -E 'tests passed|tests failed' "$BUILD/tsan-ctest.log" || true

# The first project frame of each access of each report, counted.
python3 - "$REPORTS" <<'PY'
import collections, glob, re, sys
kinds = collections.Counter()
places = collections.Counter()
touched = []
# The tag error pair and the property table: their accessors and the code
# that reads and sets them (an inline comparison shows its caller as the
# second frame), the property map's own code. An object's destruction
# racing with a call is a lifetime matter, not the table's.
guarded = re.compile(r"UDObject::(setProperty|getProperty|addProperty|hasProperty|propertyValue|propertyNames)|"
                     r"QMap<QByteArray, QVariant>|TagError|TagNode::update|CommConnection::(readTag|readTags|"
                     r"writeTag|writeTags|stampGroupsError|queueTagWrite)|TagReader::waitTagDone")
access = re.compile(r"(Read|Write) of size \d+ at")
for path in glob.glob(sys.argv[1] + "/tsan.*"):
    text = open(path, errors="replace").read()
    for report in text.split("==================")[1:]:
        head = re.search(r"WARNING: ThreadSanitizer: ([^(\n]+)", report)
        if not head:
            continue
        kinds[head.group(1).strip()] += 1
        frames = re.findall(r"#\d+ (\S+) ([^ ]+)", report)
        first = next((f for f, where in frames if "/work/" in where or "tests/" in where or "service/" in where), "?")
        places[first] += 1
        # The two topmost frames of each racing access.
        lines = report.split("\n")
        tops = [" ".join(lines[i + 1:i + 3]) for i, line in enumerate(lines) if access.search(line)]
        if any(guarded.search(top) for top in tops):
            touched.append((path, first))
for kind, n in kinds.most_common():
    print(f"   {n:5d}  {kind}")
print("== where (first project frame):")
for place, n in places.most_common(25):
    print(f"   {n:5d}  {place}")
if touched:
    print("!! reports on the tag error pair or the property table:")
    for path, first in touched:
        print(f"   {path}: {first}")
else:
    print("== none on the tag error pair or the property table")
sys.exit(1 if kinds else 0)
PY
verdict=$?
set -e
[ $verdict -ne 0 ] && exit 1
if [ -n "$own_failures" ]; then
  echo "== failures of their own (see $BUILD/tsan-ctest.log):"
  echo "$own_failures"
  exit 2
fi
exit 0
