#!/usr/bin/env bash
# Starts that race: 2, 8 and 20 starts of the program at once, each with a package of its own,
# leave one program with every package open, and every other start ends with status 0; a socket
# and lock left by a killed program do not change that, nor do locks it left on the settings,
# nor four programs killed one after the other before the one that takes the hand-overs. Each
# case has its own X server (Xvfb) and its own user folders; which process opened which window
# comes from the program's window trace (KORVEL_WINDOW_TRACE) and the windows' process ids.
# Usage: run-race.sh PROGRAM FIXTURES_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
app=$1
fixtures=$2
passed=0
failed=0

# The programs this script started, and its X server; nothing else.
stop_x() {
    stop_started
    stop_programs
}
trap 'stop_x; rm -rf "${works[@]}"' EXIT

for needed in Xvfb xdotool; do
    command -v "$needed" >/dev/null || { echo "race: $needed is missing"; echo "0 passed, 1 failed"; exit 1; }
done

# Whether a visible window is named exactly $1 and, when $2 is given, process $2 shows it (not
# one of that name that a program just ended may leave on the screen for a moment).
named_window_found() {
    local only=()
    [ -n "${2:-}" ] && only=(--all --pid "$2")
    found_window=$(xdotool search "${only[@]}" --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$found_window" ]
}

# Waits up to $2 seconds for a window named $1, shown by process $3 when given; prints its id.
wait_named_window() {
    wait_for "$2" "the window $1" named_window_found "$1" "${3:-}" && echo "$found_window"
}

# Whether all $1 starts tagged $2 have reached their gate.
all_ready() {
    [ "$(ls "$case_dir" | grep -c "^ready-$2-")" -eq "$1" ]
}

# Starts $1 programs at once, the i-th with $case_dir/race-$2-i.zrb: each waits at a gate (the
# end of a pipe) until all are there, and all go when it opens. Fills the array started.
race() {
    local count=$1 tag=$2 i
    mkfifo "$case_dir/gate-$tag"
    started=()
    for i in $(seq "$count"); do
        cp "$fixtures/packages/sample.zrb" "$case_dir/race-$tag-$i.zrb"
        (: >"$case_dir/ready-$tag-$i"
            read -r _ <"$case_dir/gate-$tag"
            exec "$app" --no-splash "$case_dir/race-$tag-$i.zrb") >"$case_dir/app-$tag-$i.log" 2>&1 &
        started+=($!)
        pids+=($!)
    done
    exec 4>"$case_dir/gate-$tag"
    wait_for 10 "the starts at their gate" all_ready "$count" "$tag"
    sleep 0.3 # the last ones from their mark to the gate
    exec 4>&-
}

# After a race of $1 starts tagged $2: exactly one of them still runs (printed), all others ended
# with status 0, and every package of the race is open in the one that runs, whose main window
# is the only one on the screen.
check_one_program() {
    local count=$1 tag=$2 deadline=$((SECONDS + 30)) i pid code survivor= ok=0
    # The starts that hand over end; the program stays.
    while [ $SECONDS -le $deadline ]; do
        local running=0
        for pid in "${started[@]}"; do
            kill -0 "$pid" 2>/dev/null && running=$((running + 1))
        done
        [ "$running" -le 1 ] && break
        sleep 0.1
    done
    for i in "${!started[@]}"; do
        pid=${started[$i]}
        if kill -0 "$pid" 2>/dev/null; then
            if [ -n "$survivor" ]; then
                echo "  both $survivor and $pid still run"
                ok=1
            fi
            survivor=$pid
            continue
        fi
        wait "$pid"
        code=$?
        if [ "$code" -ne 0 ]; then
            echo "  start $((i + 1)) (pid $pid) ended with status $code:"
            sed 's/^/    /' "$case_dir/app-$tag-$((i + 1)).log"
            ok=1
        fi
    done
    [ -n "$survivor" ] || { echo "  no program is left"; return 1; }
    # Every package opened in the survivor; the last one may still be on its way.
    deadline=$((SECONDS + 15))
    local missing
    while :; do
        missing=()
        for i in $(seq "$count"); do
            grep -qxF "$survivor	$case_dir/race-$tag-$i.zrb" "$KORVEL_WINDOW_TRACE" || missing+=("race-$tag-$i.zrb")
        done
        [ ${#missing[@]} -eq 0 ] || [ $SECONDS -gt $deadline ] && break
        sleep 0.1
    done
    [ ${#missing[@]} -eq 0 ] || { echo "  not open in $survivor: ${missing[*]}"; ok=1; }
    local others
    others=$(cut -f 1 "$KORVEL_WINDOW_TRACE" | sort -u | grep -vx "$survivor")
    [ -z "$others" ] || { echo "  windows opened by other processes too: $others"; ok=1; }
    # The program shows its main window only once its own packages are open (which the trace
    # tells as each opens): it is waited for, then it must be the only one.
    wait_named_window 'Zandro Korvel.*' 20 "$survivor" >/dev/null || { echo "  $survivor shows no main window"; ok=1; }
    local windows
    windows=$(xdotool search --onlyvisible --name '^Zandro Korvel' 2>/dev/null | wc -l)
    [ "$windows" -eq 1 ] || { echo "  $windows main windows on the screen"; ok=1; }
    [ $ok -eq 0 ] && echo "$survivor"
    return $ok
}

run_case() {
    local name=$1
    shift
    traced_user
    if ! start_x; then
        echo "FAIL $name: no X server"
        failed=$((failed + 1))
        return
    fi
    if "$name" "$@"; then
        echo "PASS $name $*"
        passed=$((passed + 1))
    else
        echo "FAIL $name $*"
        failed=$((failed + 1))
    fi
    stop_x
}

# $1 starts at once with a package each.
simultaneous_starts() {
    race "$1" "n$1"
    check_one_program "$1" "n$1" >"$case_dir/result" || { cat "$case_dir/result"; return 1; }
}

# A program killed outright leaves its socket and lock behind; the next race still ends with one
# program, which then takes further starts' files.
after_a_killed_program() {
    race 1 first
    check_one_program 1 first >"$case_dir/result" || { cat "$case_dir/result"; return 1; }
    local first
    first=$(cat "$case_dir/result")
    kill -9 "$first"
    wait "$first" 2>/dev/null
    ls "$XDG_RUNTIME_DIR"/zandro-korvel.socket "$XDG_RUNTIME_DIR"/zandro-korvel.socket.lock >/dev/null ||
        { echo "  the killed program left no socket and lock to test with"; return 1; }
    : >"$KORVEL_WINDOW_TRACE"
    race 8 again
    check_one_program 8 again >"$case_dir/result" || { cat "$case_dir/result"; return 1; }
}

# Where no folder is fit for the channel (no runtime folder, and the cache's folder for it is
# open to others), a start says so in one line on stderr and still opens its package.
without_a_channel() {
    unset XDG_RUNTIME_DIR
    export XDG_CACHE_HOME="$case_dir/cache"
    mkdir -p -m 0755 "$XDG_CACHE_HOME/zandro-korvel-$(hostname)"
    chmod 0755 "$XDG_CACHE_HOME/zandro-korvel-$(hostname)"
    cp "$fixtures/packages/sample.zrb" "$case_dir/alone.zrb"
    "$app" --no-splash "$case_dir/alone.zrb" >"$case_dir/app.log" 2>&1 &
    pids+=($!)
    wait_named_window "Zandro Korvel - alone.zrb" 20 >/dev/null || { echo "  no window"; return 1; }
    sleep 0.5
    local lines # besides Qt's own notice of the missing runtime folder
    lines=$(grep -v '^QStandardPaths: XDG_RUNTIME_DIR not set' "$case_dir/app.log")
    [ "$(printf '%s\n' "$lines" | wc -l)" -eq 1 ] && printf '%s\n' "$lines" |
        grep -q '^zandro-korvel: no channel for handing files to a running program: .*; running on its own$' ||
        { echo "  said:"; sed 's/^/    /' "$case_dir/app.log"; return 1; }
}

# A program killed while it saved its settings leaves Qt's lock file on them behind, empty when
# the kill came before the lock said whose it was; killed while it removed a stale lock, it also
# leaves Qt's lock on that removal (the lock's name with .rmlock added). The files left, empty,
# are the arguments. The next program's own save of its recent files must not stop it (Qt would
# wait until they were 30 s old): a hand-over to it still works at once.
after_a_killed_save() {
    local left
    mkdir -p "$XDG_CONFIG_HOME/Korvel"
    for left in "$@"; do
        : >"$XDG_CONFIG_HOME/Korvel/$left"
    done
    cp "$fixtures/packages/sample.zrb" "$case_dir/first.zrb"
    cp "$fixtures/packages/sample.zrb" "$case_dir/handed.zrb"
    "$app" --no-splash "$case_dir/first.zrb" >"$case_dir/app-first.log" 2>&1 &
    pids+=($!)
    wait_named_window "Zandro Korvel - first.zrb" 20 >/dev/null || { echo "  no main window"; return 1; }
    timeout 10 "$app" "$case_dir/handed.zrb" >"$case_dir/app-handed.log" 2>&1 ||
        { echo "  the hand-over failed"; cat "$case_dir/app-handed.log"; return 1; }
    wait_named_window "Zandro Korvel - handed.zrb" 10 >/dev/null || { echo "  no window for handed.zrb"; return 1; }
    # Qt makes a lock file of its own for as long as it writes the settings, which the program may
    # be doing just then: only a lock that never goes is the abandoned one.
    local deadline=$((SECONDS + 10))
    for left in "$@"; do
        while [ -e "$XDG_CONFIG_HOME/Korvel/$left" ]; do
            [ $SECONDS -le $deadline ] || { echo "  the abandoned $left is still there"; return 1; }
            sleep 0.05
        done
    done
}

# Five first starts, each a program of its own: all but the last are ended again by a signal the
# moment their main window shows (so each leaves its socket behind for the next, and may be
# killed while it saves its settings). Then seven starts with a package each hand it to the
# fifth program, which shows it, and end with status 0. How long a hand-over takes against a
# first start is measured by korvel_start_bench: times depend on the machine's load.
handovers_after_killed_starts() {
    local i pid
    cp "$fixtures/packages/sample.zrb" "$case_dir/first.zrb"
    for i in $(seq 5); do
        "$app" --no-splash "$case_dir/first.zrb" >"$case_dir/app-first-$i.log" 2>&1 &
        pid=$!
        pids+=($pid)
        wait_named_window "Zandro Korvel - first.zrb" 20 "$pid" >/dev/null || { echo "  no main window"; return 1; }
        if [ "$i" -lt 5 ]; then
            kill "$pid"
            wait "$pid" 2>/dev/null
        fi
    done
    for i in $(seq 7); do
        cp "$fixtures/packages/sample.zrb" "$case_dir/handed-$i.zrb"
        timeout 20 "$app" "$case_dir/handed-$i.zrb" >"$case_dir/app-handed-$i.log" 2>&1 ||
            { echo "  hand-over $i failed"; cat "$case_dir/app-handed-$i.log"; return 1; }
        wait_named_window "Zandro Korvel - handed-$i.zrb" 20 "$pid" >/dev/null ||
            { echo "  no window for handed-$i.zrb in the running program"; return 1; }
    done
}

run_case simultaneous_starts 2
run_case simultaneous_starts 8
run_case simultaneous_starts 20
run_case after_a_killed_program
run_case without_a_channel
run_case after_a_killed_save Korvel.conf.lock
run_case after_a_killed_save Korvel.conf.lock Korvel.conf.lock.rmlock
run_case handovers_after_killed_starts
echo "race: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
