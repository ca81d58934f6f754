#!/bin/sh
# Installs what is missing, builds Korvelin and its tests with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every test offscreen; then builds
# the fuzzing harnesses of the readers with clang and runs each for 15 s.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/deps.sh"
cmake -S "$ROOT" -B "$ROOT/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_SANITIZE=ON -DKORVELIN_TESTS=ON >/dev/null
cmake --build "$ROOT/build/test" -j"$(nproc)"
cd "$ROOT/build/test"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
cd "$ROOT"
"$ROOT/scripts/fuzz.sh" 15
