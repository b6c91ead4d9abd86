#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the core, REST
# and live-stream tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the wire-decoder fuzzer. Every test under
# the sanitizers would take about 40 % more build and four times the test
# time of these three suites, too much for a small CI machine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
cd "$here/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 --parallel "$(nproc)"
"$here/scripts/sanitize.sh" Core Backend LiveStream
"$here/scripts/fuzz.sh"
