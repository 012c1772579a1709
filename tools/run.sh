#!/bin/sh
# Installs what is missing, builds, and runs the program against the bundled
# development account service (unless "-c <url>" names another service).
# Without a display (a bare server) the program runs on a private Xvfb server.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/tools/deps.sh"
"$root/tools/build.sh"

program="$root/build/run/corvane"
service_pid=""
cleanup() {
    if [ -n "$service_pid" ]; then
        kill "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT INT TERM

case " $* " in
*" -c "*) ;;
*)
    # The service prints its port on its first line; it makes its sample
    # media on the first start, which takes a little while.
    echo "run: starting the development service"
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    "$root/build/outside/devservice/devservice" --port 0 >"$fifo" &
    service_pid=$!
    port=$(head -n 1 "$fifo" || true)
    rm -f "$fifo"
    if [ -z "$port" ]; then
        echo "run: the development service did not start" >&2
        exit 1
    fi
    set -- -c "http://127.0.0.1:$port" "$@"
    echo "run: development service at http://127.0.0.1:$port (account 13800000000, password corvane-demo)"
    ;;
esac

if [ -n "${DISPLAY:-}" ]; then
    "$program" "$@"
else
    echo "run: no DISPLAY set; running on a private Xvfb server (Ctrl+C ends it)"
    "$root/tools/with-xvfb.sh" "$program" "$@"
fi
