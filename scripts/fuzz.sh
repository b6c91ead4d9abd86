#!/usr/bin/env bash
# Builds the wire-decoder fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in ./build-fuzz and runs it on each decoder for
# its share of a bounded total time (TX_FUZZ_SECONDS, default 60). Any crash
# or sanitizer report fails the script.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-fuzz"
total="${TX_FUZZ_SECONDS:-60}"

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CXX=clang++-14 cmake -S "$here/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzz_wire_decoders --parallel "$(nproc)"
fuzzer="$build/fuzz_wire_decoders"

mapfile -t decoders < <(TX_FUZZ_DECODER=list "$fuzzer")
[ ${#decoders[@]} -gt 0 ] || { echo "fuzz: the fuzzer names no decoders" >&2; exit 1; }
per=$(( total / ${#decoders[@]} ))
[ "$per" -ge 1 ] || per=1

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for name in "${decoders[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$here/tests/fuzz/seeds/$name" ] && seeds=("$here/tests/fuzz/seeds/$name")
  echo "fuzz: $name for ${per}s"
  (cd "$build" && TX_FUZZ_DECODER="$name" "$fuzzer" -max_total_time="$per" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 "$corpus" "${seeds[@]}" 2>"$build/$name.log") \
    || { tail -n 60 "$build/$name.log" >&2; echo "fuzz: $name failed" >&2; exit 1; }
done
echo "fuzz: all ${#decoders[@]} decoders ran clean"
