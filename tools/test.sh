#!/bin/sh
# Installs what is missing, builds, and runs every test under a private X server.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/tools/deps.sh"
"$root/tools/build.sh"

cd "$root/build"
# The tests make their own temporary homes; keep the caller's settings out.
unset XDG_CONFIG_HOME XDG_DATA_HOME
export QT_QPA_PLATFORM=xcb
exec "$root/tools/with-xvfb.sh" ctest --output-on-failure -j "$(nproc)" "$@"
