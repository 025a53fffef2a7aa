# shellcheck shell=bash
# What the end-to-end cases share (sourced by run-e2e.sh): an X server of the case's own, the
# program started on it, its windows found, and waiting on what it shows or says. A helper that
# gives up says why on standard error and returns 1; a case then ends with `|| fail`.

# Every program a case starts is an X11 client of the case's own X server, whatever session the
# tests run in.
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

work=
case_dir=
xvfb_pid=
app_pid=

# Ends the case as failed, saying why when given a reason.
fail() {
    [ $# -eq 0 ] || echo "  $*" >&2
    exit 1
}

now_ms() {
    local now=${EPOCHREALTIME//[.,]/}
    echo $((now / 1000))
}

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every 50 ms until it succeeds. After SECONDS it
# says what it was waiting for and returns 1.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$(($(now_ms) + seconds * 1000))
    until "$@"; do
        if [ "$(now_ms)" -ge "$deadline" ]; then
            echo "  waited ${seconds} s for $what in vain" >&2
            return 1
        fi
        sleep 0.05
    done
}

# A fresh user for the case: its own settings, runtime folder and trace of message boxes.
fresh_user() {
    work=$(mktemp -d)
    case_dir=$work/case
    mkdir -p "$case_dir" && mkdir -m 0700 "$case_dir/run"
    export XDG_RUNTIME_DIR="$case_dir/run" XDG_CONFIG_HOME="$case_dir/config" KORVEL_PROMPT_TRACE="$case_dir/trace"
    : >"$KORVEL_PROMPT_TRACE"
}

# Starts an X server on a display number it picks itself (-displayfd), so that cases running side
# by side never share one, and points DISPLAY at it.
start_x() {
    local number_file=$case_dir/display
    # What it prints is its search for a free display, shown only when it does not start.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >"$case_dir/xvfb.out" 2>&1 &
    xvfb_pid=$!
    if wait_for 10 "the X server's display number" test -s "$number_file"; then
        export DISPLAY=":$(head -n 1 "$number_file")"
        wait_for 10 "the X server on $DISPLAY" x_answers && return 0
    fi
    sed 's/^/  xvfb: /' "$case_dir/xvfb.out" >&2
    return 1
}

x_answers() {
    xdotool getdisplaygeometry >/dev/null 2>&1
}

start_app() {
    "$app" "$@" >>"$case_dir/app.log" 2>&1 &
    app_pid=$!
}

app_ended() {
    ! kill -0 "$app_pid" 2>/dev/null
}

stop_programs() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    app_pid=
    xvfb_pid=
}

# program_windows TEST...: the ids of the program's visible windows (its main window, dialogs,
# message boxes, menus and splash) for which TEST holds, called with the id added at the end. A
# search that a window closing under it breaks off (an X error) is made again.
program_windows() {
    local id ids
    for _ in 1 2 3 4 5; do
        ids=$(xdotool search --onlyvisible --classname zandro-korvel 2>"$case_dir/search.err")
        grep -q 'X Error' "$case_dir/search.err" || break
    done
    for id in $ids; do
        "$@" "$id" && echo "$id"
    done
}

# Whether the window ID is shown (a closed one no longer is, and one destroyed no longer exists).
window_shown() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Tests for program_windows.
titled() { [ "$(xdotool getwindowname "$2" 2>/dev/null)" = "$1" ]; }
titled_from() { case "$(xdotool getwindowname "$2" 2>/dev/null)" in "$1"*) true ;; *) false ;; esac }
other_than() { [ "$2" != "$1" ]; }
splash_window() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_SPLASH'; }

found_window=
window_found() {
    found_window=$(program_windows "$@" | head -n 1)
    [ -n "$found_window" ]
}
window_gone() {
    ! window_shown "$1"
}

# wait_window SECONDS WHAT TEST...: waits for one of the program's windows for which TEST holds,
# and prints its id.
wait_window() {
    local seconds=$1 what=$2
    shift 2
    wait_for "$seconds" "$what" window_found "$@" && echo "$found_window"
}

# wait_gone SECONDS WHAT ID: waits until the window ID is no longer shown.
wait_gone() {
    wait_for "$1" "$2" window_gone "$3"
}

trace_has() {
    grep -qxF "$1" "$KORVEL_PROMPT_TRACE"
}

# Whether the trace's last line is LINE, or begins with TEXT.
trace_last() {
    [ "$(tail -n 1 "$KORVEL_PROMPT_TRACE")" = "$1" ]
}
trace_last_from() {
    case "$(tail -n 1 "$KORVEL_PROMPT_TRACE")" in "$1"*) true ;; *) false ;; esac
}

# wait_trace SECONDS LINE: waits for the line "title<TAB>text" of a message box in the trace.
wait_trace() {
    wait_for "$1" "the message \"$2\"" trace_has "$2"
}

# keys_to ID KEY...: gives the window ID the keyboard and presses the keys. Without a window
# manager no window gets the keyboard by itself, not even a dialog that has just opened.
keys_to() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id" key "$@"
}

# open_file_menu MAIN: opens the File menu of the main window MAIN from the keyboard and prints
# the menu's id once it is shown (keys pressed then go to the menu). Keys pressed just as a dialog
# of the program closes can be lost while its main window takes the keyboard back: then Alt+F is
# pressed again.
open_file_menu() {

    for _ in 1 2 3 4 5; do
        keys_to "$1" alt+f
        wait_window 2 "the File menu" other_than "$1" 2>/dev/null && return 0
    done
    echo "  the File menu did not open" >&2
    return 1
}

# main_takes_keys MAIN: gives the main window MAIN the keyboard and returns once the program takes
# keys there again (its File menu opens and closes), its keyboard focus where it was.
main_takes_keys() {
    local menu
    menu=$(open_file_menu "$1") || return 1
    xdotool key Escape
    wait_gone 5 "the File menu to close" "$menu" || return 1
    # The first Escape closes the menu, the second leaves the menu bar.
    xdotool key Escape
}

# end_app: ends the program, when it still runs, the way a user does (File > Exit; a gesture with
# changes not saved), and returns 1 unless it ends with status 0: in the sanitizer build a leak
# or any other report of the sanitizers changes that status.
end_app() {
    [ -n "$app_pid" ] && ! app_ended || return 0
    local main box code
    main=$(wait_window 5 "the main window" titled_from "Zandro Korvel") || return 1
    trace_lines_before=$(wc -l <"$KORVEL_PROMPT_TRACE")
    open_file_menu "$main" >/dev/null || return 1
    xdotool key x
    wait_for 20 "the program to end" ended_or_asks || return 1
    if ! app_ended; then
        box=$(wait_window 5 "the question" titled "Korvel") || return 1
        keys_to "$box" alt+n
        wait_for 20 "the program to end" app_ended || return 1
    fi
    wait "$app_pid"
    code=$?
    app_pid=
    [ "$code" -eq 0 ] || { echo "  the program ended with status $code" >&2; return 1; }
}

trace_lines_before=0
ended_or_asks() {
    app_ended && return 0
    [ "$(wc -l <"$KORVEL_PROMPT_TRACE")" -gt "$trace_lines_before" ] && trace_last_from "Korvel	Save changes to "
}
