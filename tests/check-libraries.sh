#!/bin/bash
# What the executables load: the tool needs neither SDL nor QtNetwork unless it plays a sound
# (SDL is loaded then), and the desktop program links neither.
#   check-libraries.sh KORVEL ZANDRO-KORVEL PACKAGE.zrb WAV
set -u
tool=$1 program=$2 package=$3 wav=$4
failed=0

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
loaded() { LD_DEBUG=files "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) \[0\];  \(needed\|dynamically loaded\).*/\1/p' | sort -u; }

check() { # description, command that must succeed
    if ! eval "$2"; then
        echo "FAILED: $1"
        failed=1
    fi
}

check "korvel links no SDL" '! needed "$tool" | grep -q SDL'
check "korvel links no QtNetwork" '! needed "$tool" | grep -q Qt6Network'
check "zandro-korvel links no SDL" '! needed "$program" | grep -q SDL'
check "zandro-korvel links no QtNetwork" '! needed "$program" | grep -q Qt6Network'
inspect=$(loaded "$tool" inspect "$package")
check "korvel inspect loads no SDL or QtNetwork" '! grep -q "SDL\|Qt6Network" <<<"$inspect"'
check "korvel inspect still works" '"$tool" inspect "$package" >/dev/null'
play=$(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null loaded "$tool" play "$wav")
check "korvel play loads SDL" 'grep -q "libSDL2" <<<"$play"'
exit $failed
