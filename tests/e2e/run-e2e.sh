#!/usr/bin/env bash
# End-to-end checks of the desktop program: a case starts the real program in an X server of its
# own (Xvfb), drives it with xdotool and looks at its windows and at what it said (the texts of
# its message boxes, traced to a file through KORVEL_PROMPT_TRACE). Each case is its own test.
# Usage: run-e2e.sh CASE PROGRAM FIXTURES_DIR KORVEL_TOOL MENU_COLOURS_PROGRAM
#        run-e2e.sh --list
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The main window appears with Gest1 once the splash has had its two seconds.
window_after_splash() {
    local start waited
    start=$(now_ms)
    start_app
    wait_window 20 "the main window" titled "Zandro Korvel - Gest1" >/dev/null || fail
    waited=$(($(now_ms) - start))
    [ "$waited" -ge 1500 ] || fail "shown after ${waited} ms, before the splash's time"
}

# A click on the splash shows the main window at once. Without it the program would show it 2 s
# after it began to wait, which it begins only once the splash is up: so the main window must come
# within 2 s of the splash's being seen, not within a time of this machine's speed.
click_during_splash() {
    local splash seen waited
    start_app
    splash=$(wait_window 20 "the splash" splash_window) || fail
    seen=$(now_ms)
    xdotool mousemove --window "$splash" 100 100 click 1
    wait_window 20 "the main window" titled "Zandro Korvel - Gest1" >/dev/null || fail
    waited=$(($(now_ms) - seen))
    [ "$waited" -lt 2000 ] || fail "shown ${waited} ms after the splash appeared: the click did not end the wait"
}

# A package named on the command line opens with its file name as title.
package_on_command_line() {
    cp "$fixtures/packages/sample.zrb" "$case_dir/My Gesture.zrb"
    start_app --no-splash "$case_dir/My Gesture.zrb"
    wait_window 20 "the package's window" titled "Zandro Korvel - My Gesture.zrb" >/dev/null || fail
}

# A package that does not open: the reader's message, then the program ends without a window.
broken_package_on_command_line() {
    local box code
    head -c 100 "$fixtures/packages/sample.zrb" >"$case_dir/broken.zrb"
    start_app --no-splash "$case_dir/broken.zrb"
    wait_trace 10 "Korvel	Error opening file: Incorrect format, or invalid Gesture." || fail
    box=$(wait_active 10 "the message box" dialog_titled "Korvel") || fail
    [ -z "$(program_windows titled_from "Zandro Korvel")" ] || fail "a main window is shown"
    keys_to "$box" Return || fail
    wait_for 10 "the program to end" app_ended || fail
    wait "$app_pid"
    code=$?
    app_pid=
    [ "$code" -ne 0 ] || fail "exit code 0"
}

# Ctrl+S on a new gesture names the first missing part.
save_new_gesture() {
    local main box
    start_app --no-splash
    main=$(wait_window 20 "the main window" titled "Zandro Korvel - Gest1") || fail
    keys_to "$main" ctrl+s || fail
    wait_trace 10 "Korvel	You must select a Button file before saving." || fail
    box=$(wait_active 10 "the message box" dialog_titled "Korvel") || fail
    keys_to "$box" Return || fail
    wait_gone 10 "the message box to close" "$box" || fail
}

# Closing a modified gesture asks whether to save it; Cancel keeps it open.
close_modified_gesture() {
    local main menu box
    start_app --no-splash
    main=$(wait_window 20 "the main window" titled "Zandro Korvel - Gest1") || fail
    # The form's focus starts on the first "..." button: tab past the three to the tag line.
    keys_to "$main" Tab Tab Tab || fail
    type_to "$main" "hello" || fail
    menu=$(open_file_menu "$main") || fail
    keys_to "$menu" c || fail
    wait_trace 10 "Korvel	Save changes to Gest1?" || fail
    box=$(wait_active 10 "the question" dialog_titled "Korvel") || fail
    keys_to "$box" Escape || fail
    wait_gone 10 "the question to close" "$box" || fail
    # The program takes the keyboard again (its File menu opens), and the gesture is still there,
    # marked as changed.
    menu=$(open_file_menu "$main") || fail
    titled "Zandro Korvel - Gest1*" "$main" || fail "the gesture closed or lost its mark"
    close_menu "$menu" || fail
}

# A second start with a package hands it to the first program and ends at once.
second_start_hands_over() {
    local code
    start_app --no-splash
    wait_window 20 "the main window" titled "Zandro Korvel - Gest1" >/dev/null || fail
    cp "$fixtures/packages/sample.zrb" "$case_dir/handed.zrb"
    timeout 30 "$app" "$case_dir/handed.zrb" >"$case_dir/second.log" 2>&1
    code=$?
    [ "$code" -eq 0 ] || fail "the second start exited $code"
    wait_window 10 "the handed package's window" titled "Zandro Korvel - handed.zrb" >/dev/null || fail
}

# Without a display the program says so in one line and fails.
no_display() {
    local out code
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" 2>&1)
    code=$?
    [ "$code" -ne 0 ] || fail "exit code 0"
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] && printf '%s\n' "$out" | grep -q 'no display' ||
        fail "said: $out"
}

# open_file_dialog MAIN TITLE TYPES KEY...: presses the keys in the main window MAIN to open the
# file dialog titled TITLE for the file types TYPES, and prints its id. Should the keys go astray
# all the same, a dialog for other types is cancelled and the keys pressed again, from the button
# that opened it.
open_file_dialog() {
    local main=$1 title=$2 types=$3 dialog shown
    shift 3
    for _ in 1 2 3 4; do
        keys_to "$main" "$@" || return 1
        wait_for 10 "a file dialog" trace_last_from "$title	file types " || return 1
        dialog=$(wait_active 10 "the $title dialog" dialog_titled "$title") || return 1
        shown=$(tail -n 1 "$KORVEL_PROMPT_TRACE")
        [ "$shown" = "$title	file types $types" ] && { echo "$dialog"; return 0; }
        echo "  a dialog for ${shown#*file types } opened instead of $types: pressing the keys again" >&2
        keys_to "$dialog" Escape || return 1
        wait_for 10 "the dialog to be cancelled" trace_last "$title	chose " || return 1
        wait_gone 10 "the dialog to close" "$dialog" || return 1
        main_takes_keys "$main" || return 1
    done
    echo "  no dialog for $types" >&2
    return 1
}

# pick_in_file_dialog TITLE DIALOG PATH: types PATH into the file dialog DIALOG titled TITLE,
# confirms it, and returns once the program has it (the dialog may still be closing). The
# dialog's completer can take the path while it is typed, when the folder's listing arrives
# meanwhile (a completion chosen, a folder entered, a name doubled and "File not found" said):
# then the path is typed again, after the message, if any, is dismissed. Only a dialog that
# neither answers nor says anything within 10 s is taken to have lost the path that way.
pick_in_file_dialog() {
    local title=$1 dialog=$2 path=$3 box
    for _ in 1 2 3; do
        keys_to "$dialog" ctrl+a || return 1
        type_to "$dialog" --delay 5 "$path" || return 1
        keys_to "$dialog" Return || return 1
        wait_for 10 "the $title dialog to take $path" answered_or_warns "$title" "$dialog" 2>/dev/null
        trace_has "$title	chose $path" && return 0
        for box in $(program_windows dialog_titled "$title"); do
            [ "$box" = "$dialog" ] || keys_to "$box" Return || return 1
        done
    done
    echo "  the $title dialog did not take $path" >&2
    return 1
}

# answer_file_dialog MAIN TITLE DIALOG PATH: picks PATH in the file dialog DIALOG titled TITLE
# over the main window MAIN, and returns once MAIN takes keys again after the dialog has closed.
answer_file_dialog() {
    local main=$1 title=$2 dialog=$3 path=$4
    pick_in_file_dialog "$title" "$dialog" "$path" || return 1
    wait_gone 10 "the $title dialog to close" "$dialog" || return 1
    main_takes_keys "$main"
}

# Whether the file dialog DIALOG titled TITLE has been answered, or shows a message of its own
# (a window of its title that the program has activated over it).
answered_or_warns() {
    local title=$1 dialog=$2 focus kind under
    trace_last_from "$title	chose " && return 0
    read -r focus kind under < <(program_focus)
    [ "$focus" != "$dialog" ] && [ "$kind" = window ] && window_shown "$focus" && titled "$title" "$focus"
}

# The file types of the pickers, as their dialogs show them.
button_types="Button File (*.bmp *.jpg *.jpeg *.gif *.png *.ico *.cur *.pbm *.pgm *.ppm *.xbm *.xpm)"
animation_types="Animation File (*.gif *.mp4 *.m4v *.mov *.webm *.mkv *.webp *.apng *.png)"
sound_types="Sound File (*.wav *.mp3 *.ogg *.oga *.opus *.flac *.m4a *.aac)"
image_types="Image File (*.bmp *.jpg *.jpeg *.gif *.png *.ico *.cur *.pbm *.pgm *.ppm *.xbm *.xpm)"
all_types="All Files (*)"

# The whole authoring flow: a new gesture, a picture, a GIF and a WAV picked in their dialogs, a
# tag line typed, saved, closed and opened again.
author_a_gesture() {
    local picture=$fixtures/pictures/bmp-24bit.bmp gif=$fixtures/animations/transparent.gif
    local wav=$fixtures/sounds/pcm16-mono-22050.wav package=$case_dir/authored.zrb main dialog menu
    start_app --no-splash
    main=$(wait_window 20 "the main window" titled "Zandro Korvel - Gest1") || fail
    dialog=$(open_file_dialog "$main" Open "$button_types;;$all_types" space) || fail
    answer_file_dialog "$main" Open "$dialog" "$picture" || fail
    dialog=$(open_file_dialog "$main" Open "$animation_types;;GIF Animation (*.gif);;$all_types" Tab space) || fail
    answer_file_dialog "$main" Open "$dialog" "$gif" || fail
    dialog=$(open_file_dialog "$main" Open "$sound_types;;WAV File (*.wav);;$all_types" Tab space) || fail
    answer_file_dialog "$main" Open "$dialog" "$wav" || fail
    keys_to "$main" Tab || fail
    type_to "$main" "Hello e2e" || fail
    dialog=$(open_file_dialog "$main" "Save As" "Zandro Gesture (*.zrb)" ctrl+s) || fail
    answer_file_dialog "$main" "Save As" "$dialog" "$package" || fail
    [ -f "$package" ] || fail "nothing saved at $package"
    "$tool" extract "$package" --button "$case_dir/b.bmp" --animation "$case_dir/a.gif" --sound "$case_dir/s.wav" \
        >/dev/null || fail "korvel extract failed"
    cmp -s "$case_dir/a.gif" "$gif" || fail "the animation differs"
    cmp -s "$case_dir/s.wav" "$wav" || fail "the sound differs"
    [ "$(stat -c %s "$case_dir/b.bmp")" -eq 1334 ] || fail "the button image is not 1334 bytes"
    # The program's capture and the tool's, of the same picture, are the same bytes.
    "$tool" pack --button "$picture" --animation "$gif" --sound "$wav" --tag x "$case_dir/tool.zrb" >/dev/null ||
        fail "korvel pack failed"
    "$tool" extract "$case_dir/tool.zrb" --button "$case_dir/tool.bmp" >/dev/null || fail "korvel extract failed"
    cmp -s "$case_dir/b.bmp" "$case_dir/tool.bmp" || fail "the program's button image differs from the tool's"
    "$tool" inspect "$package" | grep -qx 'tagline:    Hello e2e' || fail "the tag line differs"
    # Closed without a question (it is saved), then opened again in the running program.
    menu=$(open_file_menu "$main") || fail
    keys_to "$menu" c || fail
    wait_window 10 "the main window without the gesture" titled "Zandro Korvel" >/dev/null || fail
    ! grep -q 'Save changes' "$KORVEL_PROMPT_TRACE" || fail "asked to save a saved gesture"
    timeout 30 "$app" "$package" >"$case_dir/second.log" 2>&1 || fail "the second start failed"
    wait_window 10 "the package's window" titled "Zandro Korvel - authored.zrb" >/dev/null || fail
}

# Whether the last line of the listing trace (KORVEL_LISTING_TRACE: what a file dialog lists) is
# LINE, or begins with TEXT.
listing_last() {
    [ "$(tail -n 1 "$KORVEL_LISTING_TRACE")" = "$1" ]
}
listing_last_from() {
    case "$(tail -n 1 "$KORVEL_LISTING_TRACE")" in "$1"*) true ;; *) false ;; esac
}

# lists_each_type DIALOG FOLDER TYPE NAMES [TYPE NAMES]...: checks that the Open dialog DIALOG,
# which shows FOLDER, lists exactly the NAMES (separated by spaces; a folder ends with a slash)
# under each of its file types TYPE, chosen in turn in its file type box, then cancels it.
lists_each_type() {
    local dialog=$1 folder=$2 type names line name
    local keys=()
    shift 2
    while [ $# -ge 2 ]; do
        type=$1 names=$2
        shift 2
        # The dialog opens with its first type; Tab takes the keyboard from the file name to the
        # type box, where Down chooses the next type.
        [ ${#keys[@]} -eq 0 ] || keys_to "$dialog" "${keys[@]}" || return 1
        [ ${#keys[@]} -eq 0 ] && keys=(Tab Down) || keys=(Down)
        line="Open	lists $folder	$type"
        while IFS= read -r name; do
            line+="	$name"
        done < <(printf '%s\n' $names | LC_ALL=C sort)
        wait_for 10 "the dialog to list its files under $type" listing_last_from "Open	lists $folder	$type" ||
            return 1
        if ! wait_for 5 "the dialog to list what $type takes" listing_last "$line" 2>/dev/null; then
            echo "  under $type the dialog lists:$(tail -n 1 "$KORVEL_LISTING_TRACE" | cut -f 4- | tr '\t' ' ' | sed 's/^/ /')" >&2
            echo "  it should list: $(printf '%s\n' $names | LC_ALL=C sort | tr '\n' ' ')" >&2
            return 1
        fi
    done
    keys_to "$dialog" Escape || return 1
    wait_for 10 "the dialog to be cancelled" trace_last "Open	chose " || return 1
    wait_gone 10 "the dialog to close" "$dialog"
}

# Each picker's dialog lists the files it takes, whatever the case of their names, under each of
# its file types, and every file under "All Files": the dialog is Qt's own, on a folder of files
# of every kind, and the program says what its list holds (KORVEL_LISTING_TRACE).
pickers_list_their_files() {
    local folder=$case_dir/mixed main dialog creator name
    local pictures="a.bmp B.JPG photo.jpeg anim.gif Still.PNG icon.ico pointer.CUR bits.pbm grey.pgm colour.ppm mask.xbm pixmap.xpm"
    local clips="clip.mp4 CLIP.M4V movie.mov web.webm film.MKV moving.webp moving.apng"
    local sounds="tone.wav song.MP3 tone.ogg voice.oga speech.opus music.flac tune.m4a raw.aac"
    local others="notes.txt photo.jpg.txt gesture.zrb README"
    mkdir -p "$folder/more" || fail
    for name in $pictures $clips $sounds $others; do
        : >"$folder/$name"
    done
    folder=$(cd "$folder" && pwd -P)
    local everything="$pictures $clips $sounds $others more/"
    export KORVEL_LISTING_TRACE=$case_dir/listing
    : >"$KORVEL_LISTING_TRACE"
    # The dialogs open in the program's working folder.
    cd "$folder" || fail
    start_app --no-splash
    cd - >/dev/null || fail
    main=$(wait_window 20 "the main window" titled "Zandro Korvel - Gest1") || fail
    dialog=$(open_file_dialog "$main" Open "$button_types;;$all_types" space) || fail
    lists_each_type "$dialog" "$folder" "$button_types" "$pictures more/" "$all_types" "$everything" || fail
    main_takes_keys "$main" || fail
    dialog=$(open_file_dialog "$main" Open "$animation_types;;GIF Animation (*.gif);;$all_types" Tab space) || fail
    lists_each_type "$dialog" "$folder" "$animation_types" "anim.gif Still.PNG $clips more/" \
        "GIF Animation (*.gif)" "anim.gif more/" "$all_types" "$everything" || fail
    main_takes_keys "$main" || fail
    dialog=$(open_file_dialog "$main" Open "$sound_types;;WAV File (*.wav);;$all_types" Tab space) || fail
    lists_each_type "$dialog" "$folder" "$sound_types" "$sounds more/" "WAV File (*.wav)" "tone.wav more/" \
        "$all_types" "$everything" || fail
    main_takes_keys "$main" || fail
    # The Emoticon Creator's picture: its focus starts in the text box, after Load Image.
    keys_to "$main" ctrl+e || fail
    creator=$(wait_active 20 "the Emoticon Creator" dialog_titled "Emoticon Creator") || fail
    keys_to "$creator" shift+Tab space || fail
    wait_for 10 "the image dialog" trace_last_from "Open	file types " || fail
    [ "$(tail -n 1 "$KORVEL_PROMPT_TRACE")" = "Open	file types $image_types;;$all_types" ] ||
        fail "the image dialog shows: $(tail -n 1 "$KORVEL_PROMPT_TRACE")"
    dialog=$(wait_active 10 "the image dialog" dialog_titled Open) || fail
    lists_each_type "$dialog" "$folder" "$image_types" "$pictures more/" "$all_types" "$everything" || fail
    keys_to "$creator" Escape || fail
    wait_gone 10 "the Emoticon Creator to close" "$creator" || fail
    main_takes_keys "$main" || fail
}

# Starts openbox on the case's X server, and returns once it manages windows: it has put its
# check window on the root window.
start_window_manager() {
    command -v openbox >/dev/null || { echo "  openbox is missing" >&2; return 1; }
    XDG_CACHE_HOME=$case_dir/cache openbox --sm-disable >"$case_dir/openbox.log" 2>&1 &
    wait_for 10 "openbox to manage the windows" window_manager_runs
}
window_manager_runs() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id # '
}

# Whether the window ID is the one the window manager has made active, and the only one of the
# program's windows titled TITLE that is shown.
active_and_alone() {
    local id=$1 title=$2 active
    active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$active" ] && [ $((active)) -eq "$id" ] || return 1
    [ "$(program_windows dialog_titled "$title")" = "$id" ]
}

# Under a window manager (openbox): a picked clip that cannot be converted is named in a message
# that is the active window, with no progress dialog over it. The dialog, which would show itself
# once the conversion has run for 400 ms, stays closed while the message waits.
message_after_a_failed_conversion() {
    local clip=$case_dir/damaged.mp4 main dialog box picked
    start_window_manager || fail
    # A clip whose header reads but whose frames do not: the fixture's mdat box (bytes 40 to 841)
    # with its bytes after the box header zeroed.
    cp "$fixtures/media/bt709-tv.mp4" "$clip" || fail
    head -c 794 /dev/zero | dd of="$clip" bs=1 seek=48 conv=notrunc status=none || fail
    start_app --no-splash
    main=$(wait_window 20 "the main window" titled "Zandro Korvel - Gest1") || fail
    dialog=$(open_file_dialog "$main" Open "$animation_types;;GIF Animation (*.gif);;$all_types" Tab space) || fail
    pick_in_file_dialog Open "$dialog" "$clip" || fail
    picked=$(now_ms)
    wait_trace 30 "Korvel	The file $clip could not be made into an animation." || fail
    box=$(wait_active 20 "the message box" dialog_titled Korvel) || fail
    wait_for 10 "the message to be the active window, alone" active_and_alone "$box" Korvel || fail
    # The dialog would show itself 400 ms after the conversion began: until well past that the
    # message stays on its own and active (a program slowed down could only make this miss the
    # fault, never fail where there is none).
    while [ $(($(now_ms) - picked)) -lt 1500 ]; do
        active_and_alone "$box" Korvel ||
            fail "the message is not the active window, or a dialog is shown over it: $(program_windows dialog_titled Korvel)"
        sleep 0.1
    done
    keys_to "$box" Return || fail
    wait_gone 10 "the message to close" "$box" || fail
    [ -z "$(program_windows dialog_titled Korvel)" ] || fail "a dialog titled Korvel is still shown"
    main_takes_keys "$main" || fail
}

# How many pixels of the band $3 (ImageMagick's WxH+X+Y) differ between the pictures $1 and $2,
# beyond a tenth of the colour range (the GIF's colours are chosen for each picture).
band_differences() {
    local count
    convert "$1" -crop "$3" +repage "$case_dir/band-a.png" && convert "$2" -crop "$3" +repage "$case_dir/band-b.png" ||
        return 1
    # compare's status says whether the pictures differ; the count is what it prints.
    count=$(compare -metric AE -fuzz 10% "$case_dir/band-a.png" "$case_dir/band-b.png" null: 2>&1)
    [[ "$count" =~ ^[0-9]+$ ]] || { echo "  compare: $count" >&2; return 1; }
    echo "$count"
}

# A clip picked as the animation opens the editor: the span set by keyboard (1 to 2 s of the 3 s
# clip), a 1:1 crop and a caption, OK; then a button picture and a sound, and saved. The stored
# GIF lasts the span, is square, carries the caption (its bottom differs from the same edit
# without one, its top hardly) and is the GIF the tool makes for the same edit.
edit_a_clip_and_save() {
    command -v convert >/dev/null && command -v compare >/dev/null || fail "ImageMagick is missing"
    local clip=$fixtures/media/vfr-3s.mp4 picture=$fixtures/pictures/bmp-24bit.bmp
    local wav=$fixtures/sounds/pcm16-mono-22050.wav package=$case_dir/edited.zrb main dialog editor facts
    start_app --no-splash
    main=$(wait_window 20 "the main window" titled "Zandro Korvel - Gest1") || fail
    dialog=$(open_file_dialog "$main" Open "$animation_types;;GIF Animation (*.gif);;$all_types" Tab space) || fail
    pick_in_file_dialog Open "$dialog" "$clip" || fail
    editor=$(wait_active 20 "the clip editor" dialog_titled "Edit vfr-3s.mp4") || fail
    # The timeline has the keyboard: one second on, In, one more, Out; then the crop's box to 1:1.
    keys_to "$editor" shift+Right i shift+Right o alt+c Down alt+a || fail
    type_to "$editor" Hi || fail
    keys_to "$editor" Return || fail
    wait_gone 20 "the editor to close" "$editor" || fail
    # The converted animation marks the new gesture as changed.
    wait_for 30 "the edited animation" titled "Zandro Korvel - Gest1*" "$main" || fail
    main_takes_keys "$main" || fail
    # The focus is back on the animation's button: the button picture's is before it.
    dialog=$(open_file_dialog "$main" Open "$button_types;;$all_types" shift+Tab space) || fail
    answer_file_dialog "$main" Open "$dialog" "$picture" || fail
    dialog=$(open_file_dialog "$main" Open "$sound_types;;WAV File (*.wav);;$all_types" Tab Tab space) || fail
    answer_file_dialog "$main" Open "$dialog" "$wav" || fail
    keys_to "$main" Tab || fail
    type_to "$main" "Edited" || fail
    dialog=$(open_file_dialog "$main" "Save As" "Zandro Gesture (*.zrb)" ctrl+s) || fail
    answer_file_dialog "$main" "Save As" "$dialog" "$package" || fail
    [ -f "$package" ] || fail "nothing saved at $package"
    "$tool" extract "$package" --animation "$case_dir/a.gif" >/dev/null || fail "korvel extract failed"
    facts=$("$tool" frames "$case_dir/a.gif" --json) || fail "korvel frames failed"
    python3 -c '
import json, sys
d = json.loads(sys.argv[1])
ms = sum(f["wait_ms"] for f in d["frames"])
sys.exit(0 if d["width"] == d["height"] == 48 and abs(ms - 1000) <= 50 else 1)' "$facts" ||
        fail "not a square GIF of the 1 s span: $facts"
    "$tool" convert "$clip" "$case_dir/captioned.gif" --start 1 --end 2 --aspect 1:1 --caption Hi >/dev/null &&
        "$tool" convert "$clip" "$case_dir/plain.gif" --start 1 --end 2 --aspect 1:1 >/dev/null ||
        fail "korvel convert failed"
    cmp -s "$case_dir/a.gif" "$case_dir/captioned.gif" || fail "the stored GIF differs from the tool's for the same edit"
    mkdir "$case_dir/stored" "$case_dir/plain" &&
        "$tool" frames "$case_dir/a.gif" "$case_dir/stored" >/dev/null &&
        "$tool" frames "$case_dir/plain.gif" "$case_dir/plain" >/dev/null || fail "korvel frames failed"
    local bottom top
    bottom=$(band_differences "$case_dir/stored/frame-000.png" "$case_dir/plain/frame-000.png" 48x16+0+32) || fail
    top=$(band_differences "$case_dir/stored/frame-000.png" "$case_dir/plain/frame-000.png" 48x16+0+0) || fail
    [ "$bottom" -ge 50 ] && [ "$top" -le 16 ] ||
        fail "no caption at the bottom: $bottom pixels differ there from the edit without one, $top at the top"
}

# The colour of pixel ($2, $3) of the image $1 as "r,g,b".
pixel() {
    convert "$1" -format '%[pixel:p{'"$2,$3"'}]' info: 2>/dev/null | sed 's/^[a-z]*(\([0-9,]*\).*/\1/'
}

# Whether the screen shows the File menu at $1, $2 (width $3, height $4) in the flat style, in
# the colours that the program's menus take from this display's palette: the first item in the
# pale highlight box with a highlight-coloured border, the light image column and the very light
# text area below. What differs is kept in $menu_differences.
menu_differences=
flat_menu_shown() {
    local x=$1 y=$2 width=$3 height=$4 got
    import -window root "$case_dir/menu.png" 2>/dev/null || return 1
    menu_differences=
    check_pixel() {
        got=$(pixel "$case_dir/menu.png" "$1" "$2")
        [ "$got" = "$3" ] || menu_differences+=" $4 at $1,$2: $got, not $3;"
    }
    # Inside the one-pixel frame: the first item's border, its fill, then the last item (Exit,
    # no picture) on the image column and on the text area.
    check_pixel $((x + 1)) $((y + 1)) "$highlight" "highlight border"
    check_pixel $((x + width - 4)) $((y + 4)) "$selected_fill" "highlight fill"
    check_pixel $((x + 2)) $((y + height - 4)) "$image_column" "image column"
    check_pixel $((x + width - 4)) $((y + height - 4)) "$text_area" "text area"
    [ -z "$menu_differences" ]
}

flat_file_menu() {
    command -v import >/dev/null && command -v convert >/dev/null || fail "ImageMagick is missing"
    local highlight='' selected_fill='' image_column='' text_area='' colours main popup
    colours=$("$menu_colours") || fail "the menu colours could not be read"
    eval "$colours"
    [ -n "$highlight" ] && [ -n "$selected_fill" ] && [ -n "$image_column" ] && [ -n "$text_area" ] ||
        fail "menu colours missing: $colours"
    start_app --no-splash
    main=$(wait_window 20 "the main window" titled "Zandro Korvel - Gest1") || fail
    popup=$(open_file_menu "$main") || fail
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$popup")"
    wait_for 10 "the File menu in the flat style" flat_menu_shown "$X" "$Y" "$WIDTH" "$HEIGHT" ||
        fail "$menu_differences"
    close_menu "$popup" || fail
}

cases=(window_after_splash click_during_splash package_on_command_line broken_package_on_command_line
    save_new_gesture close_modified_gesture second_start_hands_over no_display author_a_gesture flat_file_menu
    pickers_list_their_files message_after_a_failed_conversion edit_a_clip_and_save)

if [ "${1:-}" = --list ]; then
    printf '%s\n' "${cases[@]}"
    exit 0
fi
[ $# -eq 5 ] || { echo "usage: run-e2e.sh CASE PROGRAM FIXTURES_DIR KORVEL_TOOL MENU_COLOURS_PROGRAM" >&2; exit 2; }
case_name=$1
app=$2
fixtures=$3
tool=$4
menu_colours=$5
[[ " ${cases[*]} " == *" $case_name "* ]] || { echo "e2e: no case $case_name" >&2; exit 2; }

# On the way out, whatever the outcome: when the case failed, what the programs printed and the
# messages the program showed; then the programs are stopped and the files removed.
finish() {
    local code=$? log
    if [ "$code" -ne 0 ] && [ -n "$case_dir" ]; then
        for log in "$case_dir"/*.log; do
            [ -s "$log" ] && sed "s|^|  $(basename "$log" .log): |" "$log" | head -n 40
        done
        [ -s "$case_dir/trace" ] && sed 's/^/  shown: /' "$case_dir/trace"
        [ -n "$app_pid" ] && ! app_ended && describe_focus
    fi
    stop_programs
    [ -n "$work" ] && rm -rf "$work"
    if [ "$code" -eq 0 ]; then
        echo "PASS $case_name"
    else
        echo "FAIL $case_name"
    fi
    exit "$code"
}
trap finish EXIT

for needed in Xvfb xdotool xprop; do
    command -v "$needed" >/dev/null || fail "$needed is missing"
done
fresh_user
start_x || fail "no X server"
"$case_name"
end_app || fail
