#!/usr/bin/env bash
# Installs the Debian packages Quorvals needs to build, run and test. Safe to run again:
# it asks apt only when something is missing.
set -euo pipefail

packages=(
    cmake g++ make                    # the build
    qt6-base-dev                      # Qt Core, Gui, Widgets and Test
    libgtest-dev                      # the unit tests
    unicode-data libbz2-dev           # the Chinese deck: the Unihan database, read bzip2-compressed
    fonts-dejavu-core                 # the window's face
    fonts-wqy-zenhei                  # its fallback for Chinese, and the sample deck's glyphs
    libqt6svg6                        # quorvals-deck: SVG pictures (Qt's image plugin)
    unicode-data                      # quorvals-deck: the Unihan database for Chinese decks
    xvfb xauth xdotool x11-apps       # the end-to-end test: a real X server, key presses, screenshots
    clang libclang-rt-14-dev          # fuzzing and the sanitizer build
    python3 bc                        # the end-to-end test reads the screen; the launch timing
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
