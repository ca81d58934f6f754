#!/bin/sh
# Builds the libFuzzer harnesses of the readers with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer (in build/fuzz) and runs them side by side,
# each for the given number of seconds (default 15) with a 256 MB memory
# limit. Without arguments after the seconds every harness runs; otherwise
# only the named ones (tiff img dat 9809 text emp victoreen config cmdline
# batchrun). Exits non-zero when a harness finds a fault; the input that
# shows it is left in build/fuzz/artifacts/.
#   ./scripts/fuzz.sh            every harness, 15 s each
#   ./scripts/fuzz.sh 600 dat    the text image reader for ten minutes
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${1:-15}
[ $# -gt 0 ] && shift
ALL="tiff img dat 9809 text emp victoreen config cmdline batchrun"
NAMES=${*:-$ALL}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ not found, the fuzzing harnesses are not built"
  exit 0
fi
BUILD="$ROOT/build/fuzz"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_FUZZ=ON \
  -DKORVELIN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target korvelin_fuzzers

mkdir -p "$BUILD/artifacts" "$BUILD/logs"
# 256 MB of memory in all. One allocation may take 128 MB of it; a larger
# one fails (returns null) as on a machine without memory, and the reader
# must refuse the file cleanly. The sanitizer keeps 32 MB of freed blocks
# poisoned (not its default 256 MB, which alone would fill the limit).
OPTS="-max_total_time=$SECONDS_EACH -rss_limit_mb=256 -timeout=25 -print_final_stats=1"
# The harnesses hand every input to the readers as a file: in memory (tmpfs)
# where there is one, which makes them many times faster than on disk.
SCRATCH_BASE=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then SCRATCH_BASE=/dev/shm; fi
SCRATCH=$(mktemp -d "$SCRATCH_BASE/korvelin-fuzz.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
pids=""
for n in $NAMES; do
  # New inputs go to build/fuzz/corpus; the committed seeds stay as they are.
  mkdir -p "$BUILD/corpus/$n"
  TMPDIR="$SCRATCH" ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=128:quarantine_size_mb=32 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$BUILD/tests/fuzz/fuzz_$n" $OPTS -artifact_prefix="$BUILD/artifacts/$n-" \
    "$BUILD/corpus/$n" "$ROOT/tests/fuzz/seeds/$n" >"$BUILD/logs/$n.log" 2>&1 &
  pids="$pids $!:$n"
done
failed=""
for p in $pids; do
  if wait "${p%%:*}"; then
    echo "fuzz ${p#*:}: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$BUILD/logs/${p#*:}.log" | grep -Eo '[0-9]+$') runs, no fault"
  else
    failed="$failed ${p#*:}"
  fi
done
for n in $failed; do
  echo "=== fuzz $n FAILED (log $BUILD/logs/$n.log) ==="
  grep -v -E '^#[0-9]+' "$BUILD/logs/$n.log" | tail -60
done
[ -z "$failed" ]
