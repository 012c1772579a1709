#!/bin/sh
# Runs a command against a private Xvfb server and stops the server after
# the command has ended. The display number is chosen by the server itself
# (-displayfd), so other X servers on the machine are never touched.
# The command runs in a process group of its own: Ctrl+C, SIGTERM or SIGHUP
# sent to this script is passed on to that whole group (ctest does not pass
# signals on to its tests, nor the tests to the programs they start). The
# command ends first, then the server.
set -eu

work_dir=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work_dir"
}
trap cleanup EXIT
# Until the command runs, a signal ends the script, with the clean-up.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mkfifo "$work_dir/displayfd"

# Xvfb runs in a session of its own, so that signals meant for the command
# (Ctrl+C reaches the whole process group) do not end the X server under it.
# -noreset: by default the server resets whenever its last client leaves and
# refuses connections while it does, so a test starting just after another
# one ended could fail to open the display.
setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
    3>"$work_dir/displayfd" >"$work_dir/xvfb.log" 2>&1 &
xvfb_pid=$!

display=$(head -n 1 "$work_dir/displayfd" || true)
if [ -z "$display" ]; then
    echo "with-xvfb: Xvfb did not start:" >&2
    cat "$work_dir/xvfb.log" >&2
    exit 1
fi

# A shell without job control starts a background command with Ctrl+C and
# Ctrl+\ ignored; the command gets them back. setsid makes it the leader of
# a session and group of its own (without a fork: a background command of a
# script leads no group), so the group's id is its pid.
DISPLAY=":$display" setsid env --default-signal=INT,QUIT "$@" &
child=$!
# Each signal reaches the group once: the terminal's Ctrl+C no longer
# reaches it directly.
pass_on() {
    kill "-$1" "-$child" 2>/dev/null || kill "-$1" "$child" 2>/dev/null || true
}
trap 'pass_on INT' INT
trap 'pass_on TERM' TERM
trap 'pass_on HUP' HUP

status=0
while :; do
    wait "$child" && status=0 || status=$?
    # wait returns early (above 128) when a trapped signal arrives.
    if ! kill -0 "$child" 2>/dev/null; then
        break
    fi
done
# The command is gone: a late signal ends the script (with the clean-up)
# instead of reaching a pid that may be another process's by now.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
exit "$status"
