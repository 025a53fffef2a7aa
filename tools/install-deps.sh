#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# Runs apt-get through sudo when not root.
set -euo pipefail

packages=(
    g++ make cmake ninja-build pkg-config
    qt6-base-dev libgif-dev libsdl2-dev libx11-dev
    libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev
    clang libclang-rt-14-dev clang-tidy
    desktop-file-utils shared-mime-info libxml2-utils
    dpkg-dev lintian appstream file man-db bash-completion
    xvfb xdotool x11-utils imagemagick dbus-daemon openbox
    fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji
    qt6-wayland weston
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
    libwebp-dev libimagequant-dev libvorbis-dev ffmpeg
    librubberband-dev libebur128-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps: there is no sudo to install them with: run 'make deps' as root once" >&2
        exit 1
    fi
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
