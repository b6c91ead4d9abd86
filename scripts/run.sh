#!/usr/bin/env bash
# Installs what is missing, builds, starts the local development backend on
# port 8000 (unless BACKEND_URL points elsewhere) and runs the application
# signed in against it. Ending the script (Ctrl-C, SIGTERM) ends both.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
port=8000
backend="$here/build/tools/dev-backend/dev-backend"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"

children=()
backend_out=$(mktemp)
stop_children() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -f "$backend_out"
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
  "$backend" --port "$port" --state "${XDG_STATE_HOME:-$HOME/.local/state}/talvoranex/dev-backend.json" > >(tee "$backend_out") &
  children+=($!)
  until listening && grep -q '^sign-in publishable key: ' "$backend_out"; do
    kill -0 "${children[0]}" 2>/dev/null || { echo "run: the development backend did not start" >&2; exit 1; }
    sleep 0.1
  done
  # The backend's sign-in stand-in prints the publishable key that points at it.
  if [ -z "${CLERK_PUBLISHABLE_KEY:-}" ]; then
    CLERK_PUBLISHABLE_KEY=$(sed -n 's/^sign-in publishable key: //p' "$backend_out")
  fi
fi
export CLERK_PUBLISHABLE_KEY="${CLERK_PUBLISHABLE_KEY:-pk_test_local}"
"$here/build/apps/desktop/talvoranex" "$@" &
children+=($!)
status=0
wait "${children[-1]}" || status=$?
exit "$status"
