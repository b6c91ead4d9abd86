#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the core, REST
# and live-stream tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (every test there would double the time of a
# cold CI run), and the wire-decoder fuzzer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
cd "$here/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 --parallel "$(nproc)"
"$here/scripts/sanitize.sh" Core Backend LiveStream
"$here/scripts/fuzz.sh"
