#!/bin/sh
# Installs what is missing, builds, and runs every test under a private X server.
#   --sanitize  builds into build-sanitize/ with AddressSanitizer (leak checks
#               included) and UndefinedBehaviorSanitizer and runs the tests
#               there; suppressions and options in tools/sanitize/.
#   --ci        with --sanitize: only the test programs that do not run the
#               web-page engine (label "page"), and only what they need.
# Other arguments go to ctest.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

sanitize=no
ci=no
while [ $# -gt 0 ]; do
    case "$1" in
        --sanitize) sanitize=yes ;;
        --ci) ci=yes ;;
        *) break ;;
    esac
    shift
done
if [ "$ci" = yes ] && [ "$sanitize" = no ]; then
    echo "test.sh: --ci goes with --sanitize" >&2
    exit 2
fi

"$root/tools/deps.sh"
if [ "$sanitize" = yes ]; then
    build="$root/build-sanitize"
    # Programs of the build run during it (resourcebake), so the options
    # hold for the build as well.
    . "$root/tools/sanitize/options.sh"
    if ! grep -qx 'CORVANE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null ||
        [ ! -f "$build/build.ninja" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCORVANE_SANITIZE=ON
    fi
    if [ "$ci" = yes ]; then
        cmake --build "$build" -j "$(nproc)" --target tests_without_page
        set -- -LE page "$@"
    else
        cmake --build "$build" -j "$(nproc)"
    fi
    "$root/tools/sanitize/check-build.sh" "$build"
    # A selection that matches nothing must not pass as a clean run.
    set -- --no-tests=error "$@"
else
    "$root/tools/build.sh"
    build="$root/build"
fi

cd "$build"
# The tests make their own temporary homes; keep the caller's settings out.
unset XDG_CONFIG_HOME XDG_DATA_HOME
export QT_QPA_PLATFORM=xcb
# A failure's digest is printed at the end (tools/failure-digest.sh), from
# ctest's list of failed tests if this run wrote it (a former run's list stays
# where it is for --rerun-failed).
started_mark=$(mktemp)
"$root/tools/with-xvfb.sh" ctest --output-on-failure -j "$(nproc)" "$@" &
child=$!
# SIGTERM or Ctrl+C ends the tests and their X server through the script.
trap 'kill -TERM "$child" 2>/dev/null || true' INT TERM HUP
status=0
while :; do
    if wait "$child"; then
        status=0
    else
        status=$?
    fi
    # A signal the trap took returns early; the run's own end does not.
    kill -0 "$child" 2>/dev/null || break
done
trap - INT TERM HUP
if [ "$status" -ne 0 ] &&
    [ "$build/Testing/Temporary/LastTestsFailed.log" -nt "$started_mark" ]; then
    "$root/tools/failure-digest.sh" "$build" || true
fi
rm -f "$started_mark"
exit "$status"
