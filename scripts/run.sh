#!/usr/bin/env bash
# Installs what is missing, builds, starts the local development backend
# (unless BACKEND_URL points elsewhere) and runs the application.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
backend_pid=""
if [ -z "${BACKEND_URL:-}" ] && [ -x "$here/build/tools/dev-backend/dev-backend" ]; then
  "$here/build/tools/dev-backend/dev-backend" --port 8000 &
  backend_pid=$!
  trap 'kill $backend_pid 2>/dev/null || true' EXIT
fi
export CLERK_PUBLISHABLE_KEY="${CLERK_PUBLISHABLE_KEY:-pk_test_local}"
"$here/build/apps/desktop/talvoranex" "$@"
