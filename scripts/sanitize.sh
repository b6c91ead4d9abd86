#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer (Debug,
# no recovery: the first report ends the test) in ./build-sanitize and runs
# them. Arguments name subsystems (`scripts/sanitize.sh Core Backend`): only
# their tests are built and run; none means every test. TX_SANITIZE_BUILD_DIR
# puts the build elsewhere. The Xvfb runs are left out: Mesa's and libdbus'
# leaks are theirs, and the same tests run offscreen here.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${TX_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

for subsystem in "$@"; do
  if [ ! -f "$here/tests/$subsystem/CMakeLists.txt" ]; then
    echo "sanitize.sh: no test suite named '$subsystem'; the suites are:" \
      $(cd "$here/tests" && ls -d */ | tr -d / | grep -vx 'support\|fuzz\|DevBackend') >&2
    exit 2
  fi
done

# Listing a test executable's tests takes 4-6 s under the sanitizers. Line
# tables (-g1) are all a report needs, and build faster than full debug
# information.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DTX_BUILD_BENCHMARKS=OFF \
  -DTX_TEST_DISCOVERY_TIMEOUT=120 \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
targets=()
labels=()
for subsystem in "$@"; do
  targets+=(--target "tests/$subsystem/all")
  labels+=("$subsystem")
done
cmake --build "$build" --parallel "$jobs" "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
selection=()
if [ ${#labels[@]} -gt 0 ]; then selection=(-L "^($(IFS='|'; echo "${labels[*]}"))\$"); fi

# The end-to-end tests run the application on Mesa's OpenGL. Mesa unloads its
# driver at exit while memory the driver allocated is referenced only from its
# own data, and LeakSanitizer reports that memory from an unknown module, which
# no suppression can name. Preloaded, the driver stays mapped and its memory
# reachable.
mesa_driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
if [ -n "$mesa_driver" ] && { [ $# -eq 0 ] || [[ " $* " == *" EndToEnd "* ]]; }; then
  export LD_PRELOAD="$mesa_driver${LD_PRELOAD:+:$LD_PRELOAD}"
  ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
fi
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 --parallel "$jobs" \
  --exclude-regex '\.UnderXvfb$' "${selection[@]}"
