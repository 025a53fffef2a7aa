#!/usr/bin/env bash
# The program on Wayland: a headless Weston compositor per case, the program started with
# QT_QPA_PLATFORM=wayland. Cases: an empty start with the splash, a package that does not open, a hand-over to
# the running program. What the program did comes from its window and prompt traces; it must
# say nothing on stderr (no platform warnings).
# Usage: run-wayland.sh PROGRAM FIXTURES_DIR
set -u
app=$1
fixtures=$2
work=$(mktemp -d)
passed=0
failed=0
weston_pid=
pids=()

stop_case() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    pids=()
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    weston_pid=
}
trap 'stop_case; rm -rf "$work"' EXIT

command -v weston >/dev/null || { echo "wayland: weston is missing"; echo "0 passed, 1 failed"; exit 1; }

# Each case: its own user folders and compositor socket, and no X server to fall back on.
start_case() {
    case_dir=$(mktemp -d "$work/case-XXXX")
    mkdir -m 0700 "$case_dir/run"
    export XDG_RUNTIME_DIR="$case_dir/run" XDG_CONFIG_HOME="$case_dir/config"
    export KORVEL_PROMPT_TRACE="$case_dir/prompts" KORVEL_WINDOW_TRACE="$case_dir/windows"
    export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=korvel-test
    unset DISPLAY
    : >"$KORVEL_PROMPT_TRACE"
    : >"$KORVEL_WINDOW_TRACE"
    weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 --no-config \
        >"$case_dir/weston.log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && return 0
        sleep 0.05
    done
    echo "  weston did not start:"
    sed 's/^/    /' "$case_dir/weston.log"
    return 1
}

# Waits up to $2 seconds for a line matching $1 in file $3.
wait_line() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -le $deadline ]; do
        grep -q -- "$1" "$3" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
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
