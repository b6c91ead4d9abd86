#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the core, REST
# and live-stream tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the wire-decoder fuzzer. Every test under
# the sanitizers would take several times the build and test time of these
# three suites, too much for a small CI machine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
(cd "$here/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 --parallel "$(nproc)")

# The fuzzer runs on one core, so it is built and run beside the sanitizer
# stage instead of after it; its output follows that stage's.
fuzz_log=$(mktemp)
trap 'rm -f "$fuzz_log"' EXIT
"$here/scripts/fuzz.sh" >"$fuzz_log" 2>&1 &
fuzz=$!
sanitized=0
"$here/scripts/sanitize.sh" Core Backend LiveStream || sanitized=$?
fuzzed=0
wait "$fuzz" || fuzzed=$?
cat "$fuzz_log"
[ "$sanitized" -eq 0 ] && [ "$fuzzed" -eq 0 ]
