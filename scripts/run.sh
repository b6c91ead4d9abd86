#!/usr/bin/env bash
# Installs what is missing, builds, starts the local development backend
# (unless BACKEND_URL points elsewhere) and runs the application.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
backend_pid=""
if [ -z "${BACKEND_URL:-}" ] && [ -x "$here/build/tools/dev-backend/dev-backend" ]; then
  backend_out=$(mktemp)
  "$here/build/tools/dev-backend/dev-backend" --port 8000 >"$backend_out" &
  backend_pid=$!
  trap 'kill $backend_pid 2>/dev/null || true; rm -f "$backend_out"' EXIT
  # The backend's sign-in stand-in prints the publishable key that points at it.
  for _ in $(seq 50); do
    grep -q '^sign-in publishable key: ' "$backend_out" && break
    sleep 0.1
  done
  cat "$backend_out"
  if [ -z "${CLERK_PUBLISHABLE_KEY:-}" ]; then
    CLERK_PUBLISHABLE_KEY=$(sed -n 's/^sign-in publishable key: //p' "$backend_out")
  fi
fi
export CLERK_PUBLISHABLE_KEY="${CLERK_PUBLISHABLE_KEY:-pk_test_local}"
"$here/build/apps/desktop/talvoranex" "$@"
