#!/usr/bin/env bash
# Installs what is missing, builds, starts the local development backend on
# port 8000 (unless BACKEND_URL points elsewhere) and runs the application.
# Ending the script (Ctrl-C, SIGTERM) ends both.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
port=8000
backend="$here/build/tools/dev-backend/dev-backend"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"

children=()
stop_children() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_children EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

if [ -z "${BACKEND_URL:-}" ] && [ -x "$backend" ]; then
  if listening; then
    echo "run: port $port is taken by another program; stop it, or set BACKEND_URL to use that server" >&2
    exit 1
  fi
  "$backend" --port "$port" &
  children+=($!)
  until listening; do
    kill -0 "${children[0]}" 2>/dev/null || { echo "run: the development backend did not start" >&2; exit 1; }
    sleep 0.1
  done
fi
export CLERK_PUBLISHABLE_KEY="${CLERK_PUBLISHABLE_KEY:-pk_test_local}"
"$here/build/apps/desktop/talvoranex" "$@" &
children+=($!)
status=0
wait "${children[-1]}" || status=$?
exit "$status"
