# shellcheck shell=bash
# What the end-to-end scripts share (run-e2e.sh, run-race.sh and run-wayland.sh source it): an
# X server of the case's own, the program started on it, its windows found, keys pressed in them,
# and waiting on what it shows or says. A helper that gives up says why on standard error and
# returns 1; a case then ends with `|| fail`. Nothing waits for a fixed time: every wait is for
# a state, its time-out only a limit.
#
# Keys go only to a window that the program has activated. The X server's focus is not enough:
# the program takes the keyboard in a window only once it has handled the server's focus event,
# and it moves the focus itself (to a dialog that blocks the window, back to the main window
# when a menu closes, to a dialog it has just shown), so a key pressed when the server's focus
# was set can reach a window that is closing or blocked, and is lost. The program names every
# window it activates in the trace KORVEL_FOCUS_TRACE ("PID<TAB>ID<TAB>window|popup|none"), and:
#   keys_to ID KEY...    presses the keys once the program has the keyboard in window ID (giving
#                        ID the X server's focus first where no one else does, as without a
#                        window manager nobody does)
#   type_to ID TEXT...   types the text the same way (the arguments of `xdotool type`)
#   wait_active S WHAT TEST...   waits for the window that the program has activated to be one
#                        for which TEST holds (a menu it opened, a message box it showed), and
#                        prints its id: it finds the window that keys go to next by what the
#                        program did, where wait_window finds any shown window
#   open_file_menu MAIN, close_menu MENU   the File menu, opened from the keyboard and closed
# A popup (a menu, a list of completions) holds the keyboard while it is open: keys meant for
# it go to its own id (keys_to MENU Escape). Keys for the window under a popup that the program
# opened by itself (a file dialog's completions) go through that popup, as a user's keys do;
# under a popup that was itself given keys (which may be closing it), they wait until it has
# gone. So never press keys with a bare `xdotool key` or `xdotool type`.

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

# A fresh user for the case: its own settings, runtime folder, trace of message boxes and trace
# of the windows the program activates.
fresh_user() {
    work=$(mktemp -d)
    case_dir=$work/case
    mkdir -p "$case_dir" && mkdir -m 0700 "$case_dir/run"
    export XDG_RUNTIME_DIR="$case_dir/run" XDG_CONFIG_HOME="$case_dir/config" KORVEL_PROMPT_TRACE="$case_dir/trace"
    export KORVEL_FOCUS_TRACE="$case_dir/focus"
    : >"$KORVEL_PROMPT_TRACE"
    : >"$KORVEL_FOCUS_TRACE"
    : >"$case_dir/keyed-popups"
}

# fresh_user, and a trace of the windows each process opens (KORVEL_WINDOW_TRACE), for scripts
# that run several cases: each case's folder is kept in `works` for the script to remove at its end.
works=()
pids=()
traced_user() {
    fresh_user
    works+=("$work")
    export KORVEL_WINDOW_TRACE="$case_dir/windows"
    : >"$KORVEL_WINDOW_TRACE"
}

# Ends the programs the script started and listed in `pids`, and nothing else.
stop_started() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    pids=()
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

# The program's focus as its trace tells it, as "FOCUS KIND UNDER": the window that has the
# keyboard (0: none), its kind (window, popup or none), and the last window that is not a popup
# to have had it (the one a popup that is open was opened over).
program_focus() {
    awk -F '\t' -v pid="$app_pid" '
        $1 == pid { focus = $2; kind = $3; if ($3 == "window") under = $2 }
        END { print (focus == "" ? 0 : focus), (kind == "" ? "none" : kind), (under == "" ? 0 : under) }
    ' "$KORVEL_FOCUS_TRACE"
}

# Whether the trace names ID as a popup.
is_popup() {
    grep -q "^$app_pid	$1	popup\$" "$KORVEL_FOCUS_TRACE"
}

x_focus() {
    xdotool getwindowfocus 2>/dev/null
}

# takes_keys ID [alone]: whether keys pressed now reach the window ID and nothing else: the
# program has the keyboard in it and the X server's focus is on it (a popup holds the keyboard
# by a grab instead), or, unless `alone` is given, in a popup the program opened over it by
# itself (see the top of this file).
takes_keys() {
    local id=$1 alone=${2:-} focus kind under
    read -r focus kind under < <(program_focus)
    window_shown "$id" || return 1
    if [ "$kind" = popup ] && [ "$focus" = "$id" ]; then
        return 0
    fi
    [ "$under" = "$id" ] && [ "$(x_focus)" = "$id" ] || return 1
    [ "$focus" = "$id" ] && return 0
    [ -z "$alone" ] && [ "$kind" = popup ] && window_shown "$focus" && ! grep -qx "$focus" "$case_dir/keyed-popups"
}

# take_keyboard ID [alone]: returns once the window ID takes keys (see takes_keys). The X server's
# focus is set on ID when it is elsewhere, and again when the program has not followed within a
# second (it may have moved the focus itself meanwhile); a popup cannot be given it, it takes it.
take_keyboard() {
    local id=$1 alone=${2:-} deadline asked=0 focus kind under
    deadline=$(($(now_ms) + 20000))
    until takes_keys "$id" "$alone"; do
        if [ "$(now_ms)" -ge "$deadline" ]; then
            read -r focus kind under < <(program_focus)
            echo "  waited 20 s in vain for the program to take keys in window $id: it has them in" \
                "$focus ($kind, over $under), the X server's focus is on $(x_focus)" >&2
            return 1
        fi
        if ! is_popup "$id" && [ "$(x_focus)" != "$id" ] && [ "$(now_ms)" -ge "$asked" ]; then
            xdotool windowfocus "$id" 2>/dev/null
            asked=$(($(now_ms) + 1000))
        fi
        sleep 0.05
    done
    # Keys for a popup may close it: until it has gone, keys for the window under it wait.
    is_popup "$id" && echo "$id" >>"$case_dir/keyed-popups"
    return 0
}

# keys_to ID KEY...: presses the keys (xdotool's names) in the window ID once it takes them.
keys_to() {
    local id=$1
    shift
    take_keyboard "$id" && xdotool key "$@"
}

# type_to ID [--delay MS] TEXT...: types the text in the window ID once it takes keys.
type_to() {
    local id=$1
    shift
    take_keyboard "$id" && xdotool type "$@"
}

# The window the program has the keyboard in, when it is shown and TEST holds for it.
active_found() {
    local kind under
    read -r found_window kind under < <(program_focus)
    [ "$found_window" != 0 ] && window_shown "$found_window" && "$@" "$found_window"
}

# wait_active SECONDS WHAT TEST...: waits until the program has the keyboard in a window for which
# TEST holds, and prints its id.
wait_active() {
    local seconds=$1 what=$2
    shift 2
    wait_for "$seconds" "$what" active_found "$@" && echo "$found_window"
}

# Tests for wait_active: a popup (a menu), and a window titled $1 that is not one.
popup_window() { is_popup "$1"; }
dialog_titled() { ! is_popup "$2" && titled "$1" "$2"; }

# open_file_menu MAIN: opens the File menu of the main window MAIN from the keyboard and prints
# the menu's id once the program has the keyboard in it (keys for the menu go to that id). The
# keys wait until no popup is open, so the popup that then takes the keyboard is this menu.
open_file_menu() {
    take_keyboard "$1" alone && xdotool key alt+f || return 1
    wait_active 20 "the File menu" popup_window
}

# close_menu MENU: closes the menu MENU with Escape and waits until it has gone.
close_menu() {
    keys_to "$1" Escape && wait_gone 20 "the menu to close" "$1"
}

# main_takes_keys MAIN: returns once the program takes keys in the main window MAIN again (after
# a dialog of its own has closed), its keyboard focus inside the window where it was.
main_takes_keys() {
    take_keyboard "$1"
}

# describe_focus: the program's windows and where the keyboard is, for a case that failed.
describe_focus() {
    local id focus kind under
    for id in $(program_windows true); do
        echo "  window $id: \"$(xdotool getwindowname "$id" 2>/dev/null)\"$(is_popup "$id" && echo " (popup)")"
    done
    read -r focus kind under < <(program_focus)
    echo "  the program has the keyboard in $focus ($kind, over $under); the X server's focus is on $(x_focus)"
}

# end_app: ends the program, when it still runs, the way a user does (File > Exit; a gesture with
# changes not saved), and returns 1 unless it ends with status 0: in the sanitizer build a leak
# or any other report of the sanitizers changes that status.
end_app() {
    [ -n "$app_pid" ] && ! app_ended || return 0
    local main menu box code
    main=$(wait_window 20 "the main window" titled_from "Zandro Korvel") || return 1
    trace_lines_before=$(wc -l <"$KORVEL_PROMPT_TRACE")
    menu=$(open_file_menu "$main") || return 1
    keys_to "$menu" x || return 1
    wait_for 20 "the program to end" ended_or_asks || return 1
    if ! app_ended; then
        box=$(wait_active 20 "the question" dialog_titled "Korvel") || return 1
        keys_to "$box" alt+n || return 1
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
