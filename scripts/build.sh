#!/usr/bin/env bash
# Configures and builds the Release tree in ./build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$here/build" --parallel "$(nproc)"
