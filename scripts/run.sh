#!/bin/sh
# Installs what is missing, builds Korvelin in Release and starts it.
# Every argument is passed to the program (-c config, -d dir, -e, -b file, -x).
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/deps.sh"
cmake -S "$ROOT" -B "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DKORVELIN_TESTS=OFF >/dev/null
cmake --build "$ROOT/build/release" --target korvelin -j"$(nproc)"
exec "$ROOT/build/release/korvelin" "$@"
