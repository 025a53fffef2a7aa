#!/usr/bin/env bash
# The program on Wayland: a headless Weston compositor per case, the program started with
# QT_QPA_PLATFORM=wayland. Cases: an empty start with the splash, a package that does not open, a hand-over to
# the running program. What the program did comes from its window and prompt traces; it must
# say nothing on stderr (no platform warnings).
# Usage: run-wayland.sh PROGRAM FIXTURES_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
app=$1
fixtures=$2
passed=0
failed=0
weston_pid=

stop_case() {
    stop_started
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    weston_pid=
}
trap 'stop_case; rm -rf "${works[@]}"' EXIT

command -v weston >/dev/null || { echo "wayland: weston is missing"; echo "0 passed, 1 failed"; exit 1; }

# Each case: its own user folders and compositor socket, and no X server to fall back on.
start_case() {
    traced_user
    export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=korvel-test
    unset DISPLAY
    weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 --no-config \
        >"$case_dir/weston.log" 2>&1 &
    weston_pid=$!
    wait_for 5 "weston's socket" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" && return 0
    echo "  weston did not start:"
    sed 's/^/    /' "$case_dir/weston.log"
    return 1
}

# Whether file $2 has a line matching $1.
has_line() {
    grep -q -- "$1" "$2" 2>/dev/null
}

# Waits up to $2 seconds for a line matching $1 in file $3.
wait_line() {
    wait_for "$2" "a line $1 in $3" has_line "$1" "$3"
}

quiet() {
    if [ -s "$1" ]; then
        echo "  the program wrote to stderr:"
        sed 's/^/    /' "$1"
        return 1
    fi
}

# With the splash: Wayland cannot place it at the screen's centre, and must not complain.
case_start() {
    "$app" 2>"$case_dir/app.err" &
    pids+=($!)
    wait_line $'\tGest1$' 20 "$KORVEL_WINDOW_TRACE" || { echo "  no gesture window"; return 1; }
    kill -0 "${pids[0]}" 2>/dev/null || { echo "  the program ended"; return 1; }
    quiet "$case_dir/app.err"
}

# The message box waits for the user, who is not there: seeing it is the case.
case_broken_package() {
    printf 'not a package' >"$case_dir/broken.zrb"
    "$app" --no-splash "$case_dir/broken.zrb" 2>"$case_dir/app.err" &
    pids+=($!)
    wait_line "Error opening file: Incorrect format, or invalid Gesture." 20 "$KORVEL_PROMPT_TRACE" ||
        { echo "  no message for the package"; return 1; }
    quiet "$case_dir/app.err"
}

case_hand_over() {
    "$app" --no-splash 2>"$case_dir/app.err" &
    local first=$!
    pids+=($first)
    wait_line $'\tGest1$' 20 "$KORVEL_WINDOW_TRACE" || { echo "  no first program"; return 1; }
    cp "$fixtures/packages/sample.zrb" "$case_dir/handed.zrb"
    timeout 20 "$app" --no-splash "$case_dir/handed.zrb" 2>"$case_dir/second.err"
    local code=$?
    [ "$code" -eq 0 ] || { echo "  the second start ended with status $code"; return 1; }
    wait_line "^$first"$'\t'"$case_dir/handed.zrb\$" 20 "$KORVEL_WINDOW_TRACE" ||
        { echo "  the package did not open in the running program"; cat "$KORVEL_WINDOW_TRACE"; return 1; }
    quiet "$case_dir/app.err" && quiet "$case_dir/second.err"
}

for name in case_start case_broken_package case_hand_over; do
    if start_case && "$name"; then
        echo "ok   $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        failed=$((failed + 1))
    fi
    stop_case
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
