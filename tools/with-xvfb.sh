#!/bin/sh
# Runs a command against a private Xvfb server and stops the server after
# the command has ended. The display number is chosen by the server itself
# (-displayfd), so other X servers on the machine are never touched.
# Ctrl+C reaches the command directly (it is in the terminal's process
# group); SIGTERM sent to this script is passed on. The command ends first.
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
# Ctrl+\ ignored; the command gets them back, so that Ctrl+C does reach it.
DISPLAY=":$display" env --default-signal=INT,QUIT "$@" &
child=$!
# Passing Ctrl+C on as well would hand the command a second one, which ends
# it at once instead of in order.
trap ':' INT
trap 'kill -TERM "$child" 2>/dev/null || true' TERM

status=0
while :; do
    wait "$child" && status=0 || status=$?
    # wait returns early (above 128) when a trapped signal arrives.
    if ! kill -0 "$child" 2>/dev/null; then
        break
    fi
done
exit "$status"
