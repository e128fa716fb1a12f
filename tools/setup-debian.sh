#!/usr/bin/env bash
# Installs the Debian packages Quorvals needs. Safe to run again: it asks apt only when something
# is missing.
#   bash tools/setup-debian.sh play    what building and playing need
#   bash tools/setup-debian.sh test    that, and what the tests, the fuzzers and the package need
set -euo pipefail

# One package a line, so that lists from several branches merge without conflicts.
play=(
    cmake                             # the build
    g++                               # the build
    make                              # the build
    qt6-base-dev                      # Qt Core, Gui and Widgets
    libbz2-dev                        # the Chinese deck: the Unihan database is read bzip2-compressed
    unicode-data                      # the Chinese deck: the Unihan database
    zlib1g-dev                        # the Japanese deck: KANJIDIC2 is read gzip-compressed
    kanjidic-xml                      # the Japanese deck: KANJIDIC2
    qt6-wayland                       # the window runs natively in a Wayland session
    qt6-gtk-platformtheme             # the windows take GTK desktops' themes, dark ones too, and file dialog
    fonts-dejavu-core                 # the window's face
    fonts-wqy-zenhei                  # its fallback for Chinese, and the sample deck's glyphs
    libqt6svg6                        # quorvals-deck: SVG pictures (Qt's image plugin)
    pkg-config                        # the build finds libzip, libzstd and libxxhash
    libsqlite3-dev                    # quorvals-deck anki: the collection is an SQLite database
    libzip-dev                        # quorvals-deck anki: packages are zip archives
    libzstd-dev                       # quorvals-deck anki: the newest form is Zstandard-compressed
    libxxhash-dev                     # quorvals-deck: pictures that are one image, hashed
    qt6-svg-dev                       # enhanced metafiles are drawn as SVG through Qt SVG
    libwmf-dev                        # Windows metafiles (.wmf) drawn
    fonts-urw-base35                  # libwmf's fonts: it draws no metafile without them
    libemf2svg-dev                    # enhanced metafiles (.emf) turned into SVG
    libuemf-dev                       # enhanced metafiles: each record checked before libemf2svg reads it
)
test=(
    libgtest-dev                      # the unit tests
    xvfb                              # the end-to-end tests: a real X server
    xauth                             # the end-to-end tests
    xdotool                           # the end-to-end tests: key presses
    ibus                              # the input-method test: a real input method
    ibus-libpinyin                    # the input-method test: pinyin composing 水
    x11-apps                          # the end-to-end tests: screenshots (xwd)
    python3                           # the end-to-end test reads the screen
    bc                                # the launch timing
    clang                             # fuzzing and the sanitizer build
    libclang-rt-14-dev                # fuzzing and the sanitizer build
    clang-format                      # the formatting test
    clang-tidy                        # the static analysis test
    fusefat                           # saves on other file systems: FAT through FUSE
    dosfstools                        # saves on other file systems: its image
    exfat-fuse                        # saves on other file systems: exFAT through FUSE
    exfatprogs                        # saves on other file systems: its image
    ntfs-3g                           # saves on other file systems: NTFS, and its image
    dpkg-dev                          # the package: dpkg-shlibdeps finds its dependencies
    fakeroot                          # the package
    lintian                           # the package is checked
    appstream                         # the metainfo is checked
    desktop-file-utils                # the desktop entry is checked
    qt6-base-private-dev              # the window tests switch accessibility on as a screen reader does
    dbus-daemon                       # the screen-reader test: a session bus
    at-spi2-core                      # the screen-reader test: AT-SPI
    python3-pyatspi                   # the screen-reader test: a client of AT-SPI
    kdeedu-kvtml-data                 # the deck tests: KDE's own vocabulary files
    kwordquiz                         # the deck tests: KWordQuiz's example files
    fonts-noto-cjk                    # the deck tests: kanji in their Japanese forms (Noto Sans CJK JP)
    thunar                            # the desktop defaults test: Xfce's file manager
    pcmanfm                           # the desktop defaults test: LXDE's file manager
    xdg-utils                         # the desktop defaults test: xdg-mime
    weston                            # the desktops test: a Wayland compositor, headless
)

case "${1:-}" in
    play) packages=("${play[@]}") ;;
    test) packages=("${play[@]}" "${test[@]}") ;;
    *) echo "usage: $0 play|test" >&2; exit 2 ;;
esac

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
