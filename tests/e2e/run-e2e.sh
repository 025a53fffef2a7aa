#!/usr/bin/env bash
# End-to-end checks of the desktop program: each case starts the real program in its own X
# server (Xvfb), drives it with xdotool and looks at its windows and at what it said (the
# texts of its message boxes, traced to a file through KORVEL_PROMPT_TRACE).
# Usage: run-e2e.sh PROGRAM FIXTURES_DIR KORVEL_TOOL
set -u
app=$1
fixtures=$2
tool=$3
work=$(mktemp -d)
passed=0
failed=0
xvfb_pid=
app_pid=

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

for needed in Xvfb xdotool; do
    command -v "$needed" >/dev/null || { echo "e2e: $needed is missing"; echo "0 passed, 1 failed"; exit 1; }
done

# Starts a fresh X server on a display number it picks itself (-displayfd), so that runs side
# by side never share one.
start_x() {
    local number_file="$case_dir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$number_file" ] && break
        sleep 0.05
    done
    [ -s "$number_file" ] || return 1
    export DISPLAY=":$(head -n 1 "$number_file")"
    for _ in $(seq 50); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

stop_x() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    app_pid=
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
}

# A fresh user for each case: its own settings, runtime folder and trace.
fresh_user() {
    case_dir=$(mktemp -d "$work/case-XXXX")
    mkdir -m 0700 "$case_dir/run"
    export XDG_RUNTIME_DIR="$case_dir/run" XDG_CONFIG_HOME="$case_dir/config" KORVEL_PROMPT_TRACE="$case_dir/trace"
    : >"$KORVEL_PROMPT_TRACE"
}

start_app() {
    "$app" "$@" >"$case_dir/app.log" 2>&1 &
    app_pid=$!
}

# Waits up to $2 seconds for a visible window whose name is exactly $1; prints its id.
wait_window() {
    local deadline=$((SECONDS + $2)) id
    while [ $SECONDS -le $deadline ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds for the line $1 in the trace of message boxes.
wait_trace() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -le $deadline ]; do
        grep -qxF "$1" "$KORVEL_PROMPT_TRACE" && return 0
        sleep 0.1
    done
    return 1
}

now_ms() { date +%s%3N; }

run_case() {
    local name=$1
    fresh_user
    if ! start_x; then
        echo "FAIL $name: no X server"
        failed=$((failed + 1))
        return
    fi
    if "$name"; then
        echo "PASS $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        sed 's/^/    app: /' "$case_dir/app.log" | head -n 20
        failed=$((failed + 1))
    fi
    stop_x
}

# The main window appears with Gest1 once the splash has had its two seconds.
window_after_splash() {
    local start
    start=$(now_ms)
    start_app
    wait_window "Zandro Korvel - Gest1" 10 >/dev/null || { echo "  no main window"; return 1; }
    local waited=$(($(now_ms) - start))
    [ "$waited" -ge 1500 ] || { echo "  shown after ${waited} ms, before the splash's time"; return 1; }
}

# A click on the splash shows the main window at once.
click_during_splash() {
    start_app
    local splash= deadline=$((SECONDS + 10))
    while [ -z "$splash" ] && [ $SECONDS -le $deadline ]; do
        for id in $(xdotool search --onlyvisible --classname zandro-korvel 2>/dev/null); do
            xdotool getwindowgeometry "$id" 2>/dev/null | grep -q 'Geometry: 330x305' && splash=$id
        done
        sleep 0.05
    done
    [ -n "$splash" ] || { echo "  no splash window"; return 1; }
    local start
    start=$(now_ms)
    xdotool mousemove --window "$splash" 100 100 click 1
    wait_window "Zandro Korvel - Gest1" 5 >/dev/null || { echo "  no main window"; return 1; }
    local waited=$(($(now_ms) - start))
    [ "$waited" -lt 1200 ] || { echo "  shown ${waited} ms after the click"; return 1; }
}

# A package named on the command line opens with its file name as title.
package_on_command_line() {
    cp "$fixtures/packages/sample.zrb" "$case_dir/My Gesture.zrb"
    start_app --no-splash "$case_dir/My Gesture.zrb"
    wait_window "Zandro Korvel - My Gesture.zrb" 10 >/dev/null
}

# A package that does not open: the reader's message, then the program ends without a window.
broken_package_on_command_line() {
    head -c 100 "$fixtures/packages/sample.zrb" >"$case_dir/broken.zrb"
    start_app --no-splash "$case_dir/broken.zrb"
    wait_trace "Korvel	Error opening file: Incorrect format, or invalid Gesture." 10 || return 1
    local box
    box=$(wait_window "Korvel" 5) || return 1
    xdotool windowfocus --sync "$box" key Return
    local deadline=$((SECONDS + 5))
    while kill -0 "$app_pid" 2>/dev/null && [ $SECONDS -le $deadline ]; do sleep 0.1; done
    if kill -0 "$app_pid" 2>/dev/null; then
        echo "  still running"
        return 1
    fi
    wait "$app_pid"
    local code=$?
    app_pid=
    [ "$code" -ne 0 ] || { echo "  exit code 0"; return 1; }
    ! xdotool search --onlyvisible --name "^Zandro Korvel" >/dev/null 2>&1
}

# Ctrl+S on a new gesture names the first missing part.
save_new_gesture() {
    start_app --no-splash
    local main
    main=$(wait_window "Zandro Korvel - Gest1" 10) || return 1
    xdotool windowfocus --sync "$main" key ctrl+s
    wait_trace "Korvel	You must select a Button file before saving." 5 || { echo "  no message"; return 1; }
    local box
    box=$(wait_window "Korvel" 5) || return 1
    xdotool windowfocus --sync "$box" key Return
}

# Closing a modified gesture asks whether to save it; Cancel keeps it open.
close_modified_gesture() {
    start_app --no-splash
    local main
    main=$(wait_window "Zandro Korvel - Gest1" 10) || return 1
    # The form's focus starts on the first "..." button: tab past the three to the tag line.
    xdotool windowfocus --sync "$main" key Tab Tab Tab type "hello"
    sleep 0.3
    xdotool key alt+f
    sleep 0.3
    xdotool key c
    wait_trace "Korvel	Save changes to Gest1?" 5 || { echo "  no question"; return 1; }
    local box
    box=$(wait_window "Korvel" 5) || return 1
    xdotool windowfocus --sync "$box" key Escape
    sleep 0.5
    wait_window "Zandro Korvel - Gest1" 2 >/dev/null || { echo "  the gesture closed"; return 1; }
}

# A second start with a package hands it to the first program and ends at once.
second_start_hands_over() {
    start_app --no-splash
    wait_window "Zandro Korvel - Gest1" 10 >/dev/null || return 1
    cp "$fixtures/packages/sample.zrb" "$case_dir/handed.zrb"
    timeout 10 "$app" "$case_dir/handed.zrb" >"$case_dir/second.log" 2>&1
    local code=$?
    [ "$code" -eq 0 ] || { echo "  second start exited $code"; cat "$case_dir/second.log"; return 1; }
    wait_window "Zandro Korvel - handed.zrb" 5 >/dev/null
}

# Without a display the program says so in one line and fails.
no_display() {
    local out code
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" 2>&1)
    code=$?
    [ "$code" -ne 0 ] && [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] && printf '%s\n' "$out" | grep -q 'no display'
}

# Types a path into the file dialog that has just opened, and confirms it. Without a window
# manager the dialog does not get the keyboard by itself: it is the program's visible window
# that is not the main one (whose id is in $main).
answer_file_dialog() {
    local dialog= deadline=$((SECONDS + 5))
    while [ -z "$dialog" ] && [ $SECONDS -le $deadline ]; do
        sleep 0.2
        for id in $(xdotool search --onlyvisible --classname zandro-korvel 2>/dev/null); do
            [ "$id" != "$main" ] && dialog=$id
        done
    done
    [ -n "$dialog" ] || { echo "  no file dialog"; return 1; }
    xdotool windowfocus --sync "$dialog"
    sleep 0.3
    xdotool key ctrl+a type --delay 5 "$1"
    xdotool key Return
    sleep 0.5
    xdotool windowfocus --sync "$main"
}

# The whole authoring flow: a new gesture, a picture, a GIF and a WAV picked in their dialogs, a
# tag line typed, saved, closed and opened again.
author_a_gesture() {
    local picture=$fixtures/pictures/bmp-24bit.bmp gif=$fixtures/animations/transparent.gif
    local wav=$fixtures/sounds/pcm16-mono-22050.wav package=$case_dir/authored.zrb
    start_app --no-splash
    main=$(wait_window "Zandro Korvel - Gest1" 10) || return 1
    xdotool windowfocus --sync "$main"
    xdotool key space
    answer_file_dialog "$picture" || return 1
    sleep 0.8 # the capture runs 500 ms after the pick
    xdotool key Tab space
    answer_file_dialog "$gif" || return 1
    xdotool key Tab space
    answer_file_dialog "$wav" || return 1
    xdotool key Tab type "Hello e2e"
    xdotool key ctrl+s
    answer_file_dialog "$package" || return 1
    [ -f "$package" ] || { echo "  nothing saved"; cat "$KORVEL_PROMPT_TRACE"; return 1; }
    "$tool" extract "$package" --button "$case_dir/b.bmp" --animation "$case_dir/a.gif" --sound "$case_dir/s.wav" \
        >/dev/null || return 1
    cmp -s "$case_dir/a.gif" "$gif" || { echo "  the animation differs"; return 1; }
    cmp -s "$case_dir/s.wav" "$wav" || { echo "  the sound differs"; return 1; }
    [ "$(stat -c %s "$case_dir/b.bmp")" -eq 1334 ] || { echo "  the button image is not 1334 bytes"; return 1; }
    # The program's capture and the tool's, of the same picture, are the same bytes.
    "$tool" pack --button "$picture" --animation "$gif" --sound "$wav" --tag x "$case_dir/tool.zrb" >/dev/null || return 1
    "$tool" extract "$case_dir/tool.zrb" --button "$case_dir/tool.bmp" >/dev/null || return 1
    cmp -s "$case_dir/b.bmp" "$case_dir/tool.bmp" || { echo "  the program's button image differs from the tool's"; return 1; }
    "$tool" inspect "$package" | grep -qx 'tagline:    Hello e2e' || { echo "  the tag line differs"; return 1; }
    # Closed without a question (it is saved), then opened again in the running program.
    xdotool key alt+f
    sleep 0.3
    xdotool key c
    sleep 0.5
    ! grep -q 'Save changes' "$KORVEL_PROMPT_TRACE" || { echo "  asked to save a saved gesture"; return 1; }
    timeout 10 "$app" "$package" >/dev/null 2>&1 || return 1
    wait_window "Zandro Korvel - authored.zrb" 5 >/dev/null
}

# The colour of pixel ($2, $3) of the image $1 as "r,g,b".
pixel() {
    convert "$1" -format '%[pixel:p{'"$2,$3"'}]' info: 2>/dev/null | sed 's/^[a-z]*(\([0-9,]*\).*/\1/'
}

# The File menu opened from the keyboard, in the flat style: its first item in the pale highlight
# box with a highlight-coloured border, the light image column and the very light text area
# below. The colours are those worked out from the default palette of a bare X server (button
# face 239, 239, 239; highlight 48, 140, 198).
flat_file_menu() {
    command -v import >/dev/null && command -v convert >/dev/null || { echo "  ImageMagick is missing"; return 1; }
    start_app --no-splash
    local main
    main=$(wait_window "Zandro Korvel - Gest1" 10) || { echo "  no main window"; return 1; }
    xdotool windowfocus --sync "$main" key alt+f
    local popup= deadline=$((SECONDS + 5)) id
    while [ -z "$popup" ] && [ $SECONDS -le $deadline ]; do
        for id in $(xdotool search --onlyvisible --classname zandro-korvel 2>/dev/null); do
            [ "$id" = "$main" ] || popup=$id
        done
        sleep 0.1
    done
    [ -n "$popup" ] || { echo "  no menu"; return 1; }
    sleep 0.3
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$popup")"
    import -window root "$case_dir/menu.png" || return 1
    local ok=0 got
    check_pixel() {
        got=$(pixel "$case_dir/menu.png" "$1" "$2")
        [ "$got" = "$3" ] || { echo "  $4 at $1,$2: $got, not $3"; ok=1; }
    }
    # Inside the one-pixel frame: the first item's border, its fill, then the last item (Exit,
    # no picture) on the image column and on the text area.
    check_pixel $((X + 1)) $((Y + 1)) "48,140,198" "highlight border"
    check_pixel $((X + WIDTH - 4)) $((Y + 4)) "204,217,225" "highlight fill"
    check_pixel $((X + 2)) $((Y + HEIGHT - 4)) "242,242,242" "image column"
    check_pixel $((X + WIDTH - 4)) $((Y + HEIGHT - 4)) "251,251,251" "text area"
    xdotool key Escape
    return $ok
}

for c in window_after_splash click_during_splash package_on_command_line broken_package_on_command_line \
    save_new_gesture close_modified_gesture second_start_hands_over no_display author_a_gesture flat_file_menu; do
    run_case "$c"
done
echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
