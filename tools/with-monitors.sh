#!/bin/sh
# Runs a command against a private X server that has several monitors: Xorg
# with the dummy video driver, whose RandR outputs DUMMY0, DUMMY1, ... can be
# switched on, placed and "unplugged" with xrandr like real ones. Xvfb cannot
# give a program more than one screen.
#
# At start DUMMY0 (1280x720, primary) and DUMMY1 (1024x768, right of it)
# are on. The command may rearrange them (xrandr --output ... --pos/--off).
# The display number is chosen by the server itself (-displayfd), so other X
# servers on the machine are never touched. Xorg needs root here (as in CI).
#
# When the command only lists a test program's tests (--gtest_list_tests),
# it runs without a server.
set -eu

for arg in "$@"; do
    if [ "$arg" = "--gtest_list_tests" ]; then
        exec "$@"
    fi
done

if ! [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || ! command -v xrandr >/dev/null; then
    echo "with-monitors: Xorg's dummy driver or xrandr is missing (run tools/deps.sh)" >&2
    exit 1
fi

work_dir=$(mktemp -d)
xorg_pid=""
cleanup() {
    if [ -n "$xorg_pid" ]; then
        kill "$xorg_pid" 2>/dev/null || true
        wait "$xorg_pid" 2>/dev/null || true
    fi
    rm -rf "$work_dir"
}
trap cleanup EXIT
mkfifo "$work_dir/displayfd"
mkdir "$work_dir/conf.d"
cat >"$work_dir/xorg.conf" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
    Option "NumOutputs" "4"
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 4096 2160
    EndSubSection
EndSection
CONF

# A session of its own, so that Ctrl+C meant for the command does not end
# the server under it; -noreset keeps it accepting clients between tests.
setsid Xorg -displayfd 3 -config "$work_dir/xorg.conf" -configdir "$work_dir/conf.d" \
    -logfile "$work_dir/xorg.log" -nolisten tcp -noreset \
    3>"$work_dir/displayfd" >"$work_dir/xorg.out" 2>&1 &
xorg_pid=$!

display=$(head -n 1 "$work_dir/displayfd" || true)
if [ -z "$display" ]; then
    echo "with-monitors: Xorg did not start:" >&2
    cat "$work_dir/xorg.out" "$work_dir/xorg.log" >&2 2>/dev/null || true
    exit 1
fi
export DISPLAY=":$display"

xrandr --addmode DUMMY1 1024x768
xrandr --output DUMMY0 --mode 1280x720 --pos 0x0 --primary \
       --output DUMMY1 --mode 1024x768 --pos 1280x0
# A full query makes the driver probe its outputs again: until then the
# server's current state (what Qt reads) still has DUMMY1 disconnected.
xrandr --query >/dev/null
# A desktop at 100 %: without a set DPI the program would take one from the
# made-up physical size of the screen, a hair above 96, and scale by it
# (a 1280 pixels wide monitor would come out 1279 wide).
echo 'Xft.dpi: 96' | xrdb -merge

# Ctrl+C and Ctrl+\, which a background command of this shell would have
# ignored, reach the command.
env --default-signal=INT,QUIT "$@" &
child=$!
trap ':' INT
trap 'kill -TERM "$child" 2>/dev/null || true' TERM

status=0
while :; do
    wait "$child" && status=0 || status=$?
    if ! kill -0 "$child" 2>/dev/null; then
        break
    fi
done
exit "$status"
