#!/bin/sh
# Runs the full suite N times (default 5) while stress-ng keeps every core
# busy beside it, and prints each run's failures. A test that only passes on
# an idle machine fails here. Exits non-zero when any run had a failure.
#
#   tools/stress-test.sh [N] [ctest arguments...]
#
# STRESS_CPUS sets the number of busy workers (default: one per core).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

runs=5
# A first argument that is no ctest option is the number of runs: a word or
# a negative number must not reach ctest as a test argument.
case "${1:-}" in
    ''|-[!0-9]*) ;;
    *)
        runs=${1#"${1%%[!0]*}"} # without leading zeros
        case "$1" in
            *[!0-9]*) runs="" ;;
        esac
        # The shell's test compares numbers of a few digits only.
        if [ -z "$runs" ] || [ ${#runs} -gt 4 ]; then
            echo "stress-test: the number of runs must be from 1 to 9999, not '$1'" >&2
            exit 2
        fi
        shift
        ;;
esac

cpus=${STRESS_CPUS:-$(nproc)}
case "$cpus" in
    ''|*[!0-9]*|0*) cpus="" ;;
esac
if [ -z "$cpus" ] || [ ${#cpus} -gt 4 ]; then
    echo "stress-test: STRESS_CPUS must be a number of workers from 1 to 9999, not '${STRESS_CPUS:-}'" >&2
    exit 2
fi

"$root/tools/deps.sh"
if ! command -v stress-ng >/dev/null 2>&1; then
    echo "stress-test: stress-ng is missing (tools/deps.sh installs it as root)" >&2
    exit 1
fi
"$root/tools/build.sh"

logs=$(mktemp -d)
stress_pid=""
run_pid=""
cleanup() {
    if [ -n "$run_pid" ]; then
        # with-xvfb.sh ends the tests, then its X server.
        kill -TERM "$run_pid" 2>/dev/null || true
        wait "$run_pid" 2>/dev/null || true
    fi
    if [ -n "$stress_pid" ]; then
        # A signal sent while the child was still being started can be lost
        # with the exec: send it again until the load has gone.
        tries=0
        while kill -0 "$stress_pid" 2>/dev/null && [ "$tries" -lt 50 ]; do
            kill "$stress_pid" 2>/dev/null || true
            sleep 0.1
            tries=$((tries + 1))
        done
        kill -KILL "$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
trap 'exit 131' QUIT

# The load runs for the whole series, niced like nothing: it competes with
# the tests for every core as a busy venue machine would.
# Its own time limit (two hours a run) ends it should this script be killed
# without its clean-up.
stress-ng --cpu "$cpus" --cpu-method matrixprod --timeout "$((runs * 7200))s" --quiet &
stress_pid=$!

cd "$root/build"
unset XDG_CONFIG_HOME XDG_DATA_HOME
export QT_QPA_PLATFORM=xcb

failed_runs=0
run=1
while [ "$run" -le "$runs" ]; do
    log="$logs/run$run.log"
    start=$(date +%s)
    # In the background and waited for, so that Ctrl+C or a SIGTERM to this
    # script is handled at once rather than after the run: the cleanup
    # hands the run a SIGTERM, which with-xvfb.sh passes on to ctest.
    "$root/tools/with-xvfb.sh" ctest --output-on-failure -j "$(nproc)" "$@" >"$log" 2>&1 &
    run_pid=$!
    wait "$run_pid" && status=0 || status=$?
    run_pid=""
    if ! kill -0 "$stress_pid" 2>/dev/null; then
        echo "stress-test: stress-ng stopped; run $run was not under load" >&2
        exit 1
    fi
    if [ "$status" -eq 0 ]; then
        echo "stress-test: run $run of $runs passed ($(( $(date +%s) - start )) s)"
    else
        failed_runs=$((failed_runs + 1))
        echo "stress-test: run $run of $runs FAILED ($(( $(date +%s) - start )) s):"
        sed -n '/The following tests FAILED/,$p' "$log" | sed 's/^/    /'
        if ! grep -q 'The following tests FAILED' "$log"; then
            tail -n 20 "$log" | sed 's/^/    /'
        fi
    fi
    run=$((run + 1))
done

echo "stress-test: $failed_runs of $runs runs failed; logs in $logs"
[ "$failed_runs" -eq 0 ]
