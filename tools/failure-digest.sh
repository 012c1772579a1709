#!/bin/sh
# Prints, for each test the last ctest run in a build folder failed, its name
# and the first lines that say why (a failed expectation, a sanitizer's
# report), three lines each; a test without such a line (a crash, a timeout)
# gets the last lines of its output. So the end of a long log tells what went
# wrong.
#   failure-digest.sh BUILD_DIR [MAX_TESTS=5]
# (short: a CI report may show only the last twenty lines of a run)
set -eu
build=${1:?usage: failure-digest.sh BUILD_DIR [MAX_TESTS]}
max=${2:-5}
log="$build/Testing/Temporary/LastTest.log"
failed="$build/Testing/Temporary/LastTestsFailed.log"
[ -r "$failed" ] || exit 0
if [ ! -r "$log" ]; then
    echo "failure-digest: $log is missing" >&2
    exit 0
fi
total=$(grep -c . "$failed" || true)
echo "=== why the failed tests failed ($total; first lines of each, the whole output is above) ==="
# Lines are cut short first, so that a test that writes megabytes on one line
# costs nothing.
# (The list's path goes through the environment: awk -v would read
# backslashes in it as escapes.)
cut -c1-400 "$log" | FAILED_LIST="$failed" awk -v max="$max" '
    BEGIN {
        failedlist = ENVIRON["FAILED_LIST"]
        while ((getline entry < failedlist) > 0 && n < max) {
            sub(/^[0-9]+:/, "", entry)
            wanted[entry] = 1
            order[++n] = entry
        }
    }
    /^[0-9]+\/[0-9]+ Testing: / {
        name = $0
        sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
        inOutput = 0
        next
    }
    !(name in wanted) { next }
    /^Output:$/ { inOutput = 1; next }
    /^<end of output>$/ { inOutput = 0; next }
    {
        if (kept[name] < 3 && $0 ~ /(Failure$|ERROR: |^ +#[1-3] |runtime error|Expected|Which is|Value of|Actual|[Tt]imeout|Segmentation|Aborted)/) {
            reasons[name] = reasons[name] "    " substr($0, 1, 160) "\n"
            ++kept[name]
        }
        if (inOutput && $0 != "") {
            last2[name] = last1[name]
            last1[name] = substr($0, 1, 160)
        }
    }
    END {
        for (i = 1; i <= n; ++i) {
            t = order[i]
            if (t in reasons)
                printf "%s\n%s", t, reasons[t]
            else if (t in last1)
                printf "%s (its last lines)\n%s    %s\n", t, (t in last2 && last2[t] != "") ? "    " last2[t] "\n" : "", last1[t]
            else
                printf "%s\n    (no output; see the run above)\n", t
        }
    }'
if [ "$total" -gt "$max" ]; then
    echo "... and $((total - max)) more (ctest's list above names them all)"
fi
