#!/usr/bin/env bash
# Runs the end-to-end cases over and over on a machine with every core busy: one process per core
# spins for as long as this runs, and each round runs the cases side by side through ctest, as a
# full `make test` does. A case that depends on the machine's speed (a key sent before the program
# has taken the keyboard, a wait that is really a pause) fails here sooner or later.
#
# Usage: tests/e2e/run-loaded.sh BUILD_DIR [ROUNDS] [TESTS_REGEX]
#   ROUNDS       how many times every case runs (default 20)
#   TESTS_REGEX  which tests (ctest -R; default ^e2e: the cases, e2e-race and e2e-wayland)
# BUSY=N starts N spinning processes instead of one per core; JOBS=N runs N tests at once
# (default: one per core). Prints each failure's output and a count of the runs at the end;
# exits 1 when any run failed.
set -u

[ $# -ge 1 ] && [ $# -le 3 ] || { sed -n '7,12p' "$0" >&2; exit 2; }
build=$1
rounds=${2:-20}
regex=${3:-^e2e}
cores=$(nproc)
busy=${BUSY:-$cores}
jobs=${JOBS:-$cores}
[ -f "$build/CTestTestfile.cmake" ] || { echo "run-loaded: $build is not a build folder" >&2; exit 2; }

spinners=()
stop_spinners() {
    local pid
    for pid in "${spinners[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait "${spinners[@]}" 2>/dev/null
}
trap stop_spinners EXIT
for _ in $(seq "$busy"); do
    (while :; do :; done) &
    spinners+=($!)
done

log=$(mktemp)
passed=0
failed=0
failures=()
for round in $(seq "$rounds"); do
    ctest --test-dir "$build" -R "$regex" -j "$jobs" --output-on-failure >"$log" 2>&1
    round_passed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed' "$log")
    # The status follows the dots (a test's own name may hold "Failed").
    round_failed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception|Not Run)' "$log")
    if [ "$round_passed" -eq 0 ] && [ "$round_failed" -eq 0 ]; then
        cat "$log" >&2
        echo "run-loaded: no test matches $regex in $build" >&2
        rm -f "$log"
        exit 2
    fi
    passed=$((passed + round_passed))
    failed=$((failed + round_failed))
    if [ "$round_failed" -gt 0 ]; then
        echo "--- round $round:"
        grep -vE '^ +Start |Passed +[0-9.]+ sec' "$log"
        while read -r name; do
            failures+=("$name")
        done < <(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*$/\1/p' "$log")
    fi
    echo "round $round of $rounds: $round_passed passed, $round_failed failed (load: $(cut -d ' ' -f 1 /proc/loadavg))"
done
rm -f "$log"

echo "run-loaded: $((passed + failed)) runs of the tests matching $regex with $busy cores' worth of load," \
    "$failed failed"
if [ "$failed" -gt 0 ]; then
    printf '%s\n' "${failures[@]}" | sort | uniq -c | sed 's/^/  /'
    exit 1
fi
