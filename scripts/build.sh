#!/usr/bin/env bash
# Builds the Release tree in ./build. CMake configures only when the folder
# has no configuration yet or build settings are passed (-D<key>=<value>);
# afterwards ninja re-runs CMake by itself when a CMake file changed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
if [ ! -f "$build/build.ninja" ] || [ $# -gt 0 ]; then
  echo "build: configuring $build" >&2
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
fi
echo "build: building $build" >&2
cmake --build "$build" --parallel "$(nproc)"
