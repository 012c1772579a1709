#!/bin/sh
# Prints, for each test the last ctest run in a build folder failed, its name
# and the first lines that say why (a failed expectation, a sanitizer's
# report, a timeout), three lines each, so that the end of a long log tells
# what went wrong.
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
echo "=== why the failed tests failed (first lines of each; the whole output is above) ==="
cut -d: -f2- "$failed" | head -n "$max" | awk -v logfile="$log" '
    { wanted[$0] = 1; order[++n] = $0 }
    END {
        while ((getline line < logfile) > 0) {
            if (match(line, /^[0-9]+\/[0-9]+ Testing: /)) {
                name = substr(line, RLENGTH + 1)
                kept = 0
                continue
            }
            if (!(name in wanted) || kept >= 3)
                continue
            if (line ~ /(Failure$|ERROR: |^ +#[1-3] |runtime error|Expected|Which is|Value of|Actual|[Tt]imeout|Segmentation|Aborted|^[^ ].* at [^ ]+:[0-9]+)/) {
                reasons[name] = reasons[name] "    " substr(line, 1, 160) "\n"
                ++kept
            }
        }
        for (i = 1; i <= n; ++i)
            printf "%s\n%s", order[i], (order[i] in reasons) ? reasons[order[i]] : "    (no line says why; see its output above)\n"
    }'
