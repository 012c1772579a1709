#!/bin/sh
# Installs what is missing, builds, and runs the program.
# Without a display (a bare server) the program runs on a private Xvfb server.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/tools/deps.sh"
"$root/tools/build.sh"

program="$root/build/run/corvane"
if [ -n "${DISPLAY:-}" ]; then
    exec "$program" "$@"
fi
echo "run: no DISPLAY set; running on a private Xvfb server (Ctrl+C ends it)"
exec "$root/tools/with-xvfb.sh" "$program" "$@"
