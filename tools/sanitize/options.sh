# Run-time options of the sanitizer build (tools/test.sh --sanitize). To run
# a program of build-sanitize/ by hand, from the repository root:
# ". tools/sanitize/options.sh". Child programs inherit them.
#
# ASan: a finding ends the process with exit code 1; leaks are checked at
# exit (lsan.supp says why its stacks are short).
# UBSan: every finding is fatal (the build also has
# -fno-sanitize-recover=undefined) and prints its stack.
sanitize_dir="${root:-$(pwd)}/tools/sanitize"
for file in lsan.supp ubsan.supp; do
    if [ ! -r "$sanitize_dir/$file" ]; then
        echo "sanitize: $sanitize_dir/$file is missing" >&2
        return 1 2>/dev/null || exit 1
    fi
done
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:print_summary=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$sanitize_dir/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$sanitize_dir/ubsan.supp"
# No D-Bus session bus is started for the tests: without one, libdbus (which
# Qt loads) forks to launch one and allocates in the child before exec; a
# child forked while another thread held the sanitizer allocator's lock then
# waits on it for ever. Nothing of ours uses D-Bus.
export DBUS_SESSION_BUS_ADDRESS="disabled:"
