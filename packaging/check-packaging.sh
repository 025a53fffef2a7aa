#!/usr/bin/env bash
# Checks the desktop integration with the freedesktop.org tools themselves: the desktop entry,
# the MIME types and the AppStream metadata are valid, the MIME types map *.zrb to
# application/x-zandro-gesture and *.zrk to application/x-zandro-emoticon (and nothing else
# claims them), one application id names the entry, the metadata and the icon, and
# `cmake --install` puts every file where it belongs, leaving the databases alone in a staged
# install and refreshing them in a real one.
#
#   check-packaging.sh CMAKE SOURCE_DIR BUILD_DIR
#
# Needs desktop-file-utils, shared-mime-info, libxml2-utils and appstream (tools/install-deps.sh).
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 CMAKE SOURCE_DIR BUILD_DIR" >&2
    exit 2
fi
cmake=$1
packaging=$2/packaging
images=$2/resources/images
build=$3
type=application/x-zandro-gesture
emoticon_type=application/x-zandro-emoticon
app_id=org.zandro.Korvel
desktop=$packaging/$app_id.desktop
metainfo=$packaging/$app_id.metainfo.xml

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in desktop-file-validate xmllint update-mime-database update-desktop-database appstreamcli; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh installs it)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset DESTDIR

# --- The desktop entry -----------------------------------------------------------------------
# desktop-file-validate exits 0 on hints and some warnings; any remark at all fails here.
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi
# The program takes any number of packages on its command line.
grep -qx 'Exec=zandro-korvel %F' "$desktop" || fail "Exec is not 'zandro-korvel %F'"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"
# On X11 the windows' WM_CLASS class is the application name the program gives Qt, Korvel; docks
# match it to the entry through StartupWMClass (on Wayland the app id, $app_id, does that).
grep -qx "StartupWMClass=Korvel" "$desktop" || fail "the desktop entry's StartupWMClass is not Korvel"
grep -q 'return QStringLiteral("Korvel");' "$2/platform/ProgramSettings.cpp" ||
    fail "the program's application name is not Korvel"

# --- The AppStream metadata ------------------------------------------------------------------
appstreamcli validate --no-net "$metainfo" >"$tmp/log" 2>&1 || fail "appstreamcli validate: $(cat "$tmp/log")"
xpath() { xmllint --xpath "$1" "$metainfo"; }
[ "$(xpath 'string(/component/id)')" = "$app_id" ] || fail "the metadata's id is not $app_id"
[ "$(xpath 'string(/component/launchable[@type="desktop-id"])')" = "$app_id.desktop" ] ||
    fail "the metadata does not launch $app_id.desktop"
[ "$(xpath 'string(/component/project_license)')" = "GPL-3.0-or-later" ] || fail "the metadata's licence"
[ "$(xpath 'count(/component/provides/mediatype)')" = 2 ] &&
    [ "$(xpath "count(/component/provides/mediatype[.='$type' or .='$emoticon_type'])")" = 2 ] ||
    fail "the metadata does not provide exactly the two package types"
[ "$(xpath 'count(/component/screenshots/screenshot[not(caption)])')" = 0 ] ||
    fail "a screenshot has no caption"
[ "$(xpath 'count(/component/content_rating)')" = 1 ] || fail "the metadata has no content rating"
# The newest release is the project's version.
version=$(sed -n 's/^project(ZandroKorvel VERSION \([0-9.]*\).*/\1/p' "$2/CMakeLists.txt")
[ "$(xpath 'string(/component/releases/release[1]/@version)')" = "$version" ] ||
    fail "the metadata's newest release is not $version"
# The program gives Qt the same id, which Wayland compositors match to the desktop entry.
grep -q "setDesktopFileName(QStringLiteral(\"$app_id\"))" "$2/app/Korvel1App.cpp" ||
    fail "the program does not give Qt the desktop file name $app_id"

# --- The MIME type ---------------------------------------------------------------------------
xmllint --noout "$packaging/zandro-korvel.xml" || fail "zandro-korvel.xml is not well-formed"

# update-mime-database is the reference reader of the format. It reports invalid input on
# standard error but still exits 0, so its error output is what counts. The system's own
# database goes in too, to see that no other type claims *.zrb.
mime=$tmp/share/mime
mkdir -p "$mime/packages"
cp "$packaging/zandro-korvel.xml" "$mime/packages/"
if [ -f /usr/share/mime/packages/freedesktop.org.xml ]; then
    cp /usr/share/mime/packages/freedesktop.org.xml "$mime/packages/"
fi
if ! out=$(XDG_DATA_DIRS=$tmp/share update-mime-database "$mime" 2>&1) || [ -n "$out" ]; then
    fail "update-mime-database: $out"
fi
[ -s "$mime/mime.cache" ] || fail "update-mime-database wrote no mime.cache"
globs=$(grep -i ':\*\.zrb$' "$mime/globs2" || true)
[ "$globs" = "50:$type:*.zrb" ] || fail "globs2 maps *.zrb to: ${globs:-nothing}"
globs=$(grep -i ':\*\.zrk$' "$mime/globs2" || true)
[ "$globs" = "50:$emoticon_type:*.zrk" ] || fail "globs2 maps *.zrk to: ${globs:-nothing}"
[ -f "$mime/$emoticon_type.xml" ] || fail "no $emoticon_type.xml generated"

generated=$mime/$type.xml
[ -f "$generated" ] || fail "no $type.xml generated"
comment=$(xmllint --xpath 'string(/*/*[local-name()="comment"][not(@xml:lang)])' "$generated")
[ "$comment" = "Zandro Gesture" ] || fail "the type's comment is '$comment'"
# The program's identifier of the type lives in an element of our own namespace; it must come
# through into the generated data.
id=$(xmllint --xpath 'string(/*/*[local-name()="file-type" and namespace-uri()="urn:zandro-korvel:mime"]/@id)' \
    "$generated")
[ "$id" = "Korvel.Gesture" ] || fail "the type's identifier is '$id'"

# --- Installing ------------------------------------------------------------------------------
sizes="16 32 48 64 128 256"
expected=$tmp/expected
{
    echo "share/applications/$app_id.desktop"
    echo "share/metainfo/$app_id.metainfo.xml"
    echo share/mime/packages/zandro-korvel.xml
    echo share/thumbnailers/zandro-korvel.thumbnailer
    for size in $sizes; do
        echo "share/icons/hicolor/${size}x$size/apps/$app_id.png"
        echo "share/icons/hicolor/${size}x$size/mimetypes/application-x-zandro-gesture.png"
        echo "share/icons/hicolor/${size}x$size/mimetypes/application-x-zandro-emoticon.png"
    done
} | LC_ALL=C sort >"$expected"

# check_installed ROOT: the files under ROOT are the right ones: each icon is the picture of its
# size, the program's under the name the desktop entry gives, the document's under the MIME
# type's icon name.
check_installed() {
    local root=$1 size theme
    cmp -s "$desktop" "$root/share/applications/$app_id.desktop" ||
        fail "the installed desktop entry differs from packaging/"
    cmp -s "$metainfo" "$root/share/metainfo/$app_id.metainfo.xml" ||
        fail "the installed AppStream metadata differs from packaging/"
    cmp -s "$packaging/zandro-korvel.xml" "$root/share/mime/packages/zandro-korvel.xml" ||
        fail "the installed MIME type differs from packaging/"
    cmp -s "$packaging/zandro-korvel.thumbnailer" "$root/share/thumbnailers/zandro-korvel.thumbnailer" ||
        fail "the installed thumbnailer entry differs from packaging/"
    for size in $sizes; do
        theme=$root/share/icons/hicolor/${size}x$size
        cmp -s "$images/korvel-$size.png" "$theme/apps/$app_id.png" ||
            fail "$theme/apps/$app_id.png is not korvel-$size.png"
        cmp -s "$images/gesture-document-$size.png" "$theme/mimetypes/application-x-zandro-gesture.png" ||
            fail "$theme/mimetypes/application-x-zandro-gesture.png is not gesture-document-$size.png"
        cmp -s "$images/emoticon-document-$size.png" "$theme/mimetypes/application-x-zandro-emoticon.png" ||
            fail "$theme/mimetypes/application-x-zandro-emoticon.png is not emoticon-document-$size.png"
    done
}

# A staged install: exactly the expected files, and no database touched, neither in the stage
# nor in the prefix it is staged for (which must not even be made).
stage=$tmp/stage
target=$tmp/target
DESTDIR=$stage "$cmake" --install "$build" --prefix "$target" --component desktop >"$tmp/log" 2>&1 ||
    fail "staged install failed: $(cat "$tmp/log")"
if grep -q "CMake Warning" "$tmp/log"; then
    fail "staged install warned: $(cat "$tmp/log")"
fi
[ ! -e "$target" ] || fail "the staged install wrote into its prefix $target: $(find "$target")"
(cd "$stage$target" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/staged"
diff -u "$expected" "$tmp/staged" >&2 || fail "the staged install holds other files than expected"
check_installed "$stage$target"

# A real install into a prefix of its own: the files, then the refreshed databases.
prefix=$tmp/prefix
XDG_DATA_DIRS=$prefix/share "$cmake" --install "$build" --prefix "$prefix" --component desktop \
    >"$tmp/log" 2>&1 || fail "install failed: $(cat "$tmp/log")"
if grep -q "CMake Warning" "$tmp/log"; then
    fail "install warned: $(cat "$tmp/log")"
fi
check_installed "$prefix"
grep -qx "50:$type:\*.zrb" "$prefix/share/mime/globs2" 2>/dev/null ||
    fail "the install did not refresh the MIME database in $prefix/share/mime"
grep -qx "$type=$app_id.desktop;" "$prefix/share/applications/mimeinfo.cache" 2>/dev/null ||
    fail "the install did not refresh the desktop database in $prefix/share/applications"

echo "packaging: all checks passed"
