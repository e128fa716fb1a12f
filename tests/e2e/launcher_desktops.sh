#!/usr/bin/env bash
# The deck window on the desktops it meets: a dark GTK theme and KDE's Breeze Dark under a real X
# server, twice the scale, and a Wayland compositor (Weston, headless) with no X server at all,
# where it is read and played through AT-SPI, as a screen reader does. A desktop that cannot run
# here is skipped with a message.
#   launcher_desktops.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiz_under_xvfb.sh"
in_own_session "$@"
build=$(realpath "$1")
make_work
fail() { echo "FAIL: $*"; exit 1; }
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"
play=$build/quorvals-play
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)

# A folder of four pictures, played once so that it heads the list of decks.
deck=$work/birds
mkdir -p "$deck"
for name in 1.one 2.two 3.three 4.four; do cp "$here/../data/bmpsuite/g/pal1.bmp" "$deck/$name.bmp"; done

# Starts the deck window with the environment given, and sets "found" once it shows.
open_deck_window() {
    env "$@" "$play" >/dev/null 2>&1 &
    pids+=($!)
    found=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvals$' | head -n 1)
    [ -n "$found" ] || fail "no deck window with $*"
    sleep 1
}
close_deck_window() { kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; }
# The brightest channel of a pixel of the window: the background at the top left, the list's
# empty part below its rows.
brightness() {
    xwd -silent -id "$found" >"$work/window.xwd"
    local colour
    colour=$(python3 "$here/xwd_pixel.py" "$work/window.xwd" "$1" "$2")
    python3 -c 'import sys; c = sys.argv[1]; print(max(int(c[i:i + 2], 16) for i in (0, 2, 4)))' "$colour"
}
expect_theme() {
    local what=$1 expected=$2 background list
    background=$(brightness 5 5)
    list=$(brightness 100 150)
    if [ "$expected" = dark ]; then
        [ "$background" -lt 96 ] && [ "$list" -lt 96 ] || fail "$what: not dark ($background, $list)"
    else
        [ "$background" -gt 192 ] && [ "$list" -gt 192 ] || fail "$what: not light ($background, $list)"
    fi
    echo "$what: the window is $expected"
}

start_xvfb 2048x1536
"$play" "$deck" >/dev/null 2>&1 &
pids+=($!)
timeout 20 xdotool search --sync --onlyvisible --name '^Chinese Quorvals$' >/dev/null ||
    fail "the folder did not play"
kill "${pids[-1]}"

# GTK desktops (GNOME, Xfce, MATE, Cinnamon): Qt takes the palette from GTK's theme through its
# GTK platform theme, which the package recommends.
if [ -e "$plugins/platformthemes/libqgtk3.so" ]; then
    open_deck_window XDG_CURRENT_DESKTOP=XFCE GTK_THEME=Adwaita
    expect_theme "Xfce, Adwaita" light
    close_deck_window
    open_deck_window XDG_CURRENT_DESKTOP=XFCE GTK_THEME=Adwaita:dark
    expect_theme "Xfce, Adwaita dark" dark
    close_deck_window
else
    echo "SKIP GTK themes: Qt's GTK platform theme (qt6-gtk-platformtheme) is not installed"
fi

# KDE Plasma: Qt reads the colour scheme from kdeglobals itself.
cat >"$XDG_CONFIG_HOME/kdeglobals" <<'COLOURS'
[Colors:Window]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
[Colors:View]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=239,240,241
COLOURS
open_deck_window XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true
expect_theme "KDE, Breeze Dark" dark
close_deck_window
rm "$XDG_CONFIG_HOME/kdeglobals"

# Twice the scale: the window is twice the size, and whole on the screen.
size() { xdotool getwindowgeometry "$found" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'; }
open_deck_window QT_SCALE_FACTOR=1
read -r width height < <(size)
close_deck_window
open_deck_window QT_SCALE_FACTOR=2
read -r width2 height2 < <(size)
[ $((width2 * 10)) -ge $((width * 18)) ] && [ $((height2 * 10)) -ge $((height * 18)) ] ||
    fail "at twice the scale the window is ${width2}x$height2, at once ${width}x$height"
[ "$width2" -le 2048 ] && [ "$height2" -le 1536 ] || fail "at twice the scale the window is off the screen"
echo "at twice the scale the window is ${width2}x$height2, at once ${width}x$height"
close_deck_window
unset DISPLAY

# Wayland: Weston's headless compositor, and no X server to fall back on.
if ! command -v weston >/dev/null; then
    echo "SKIP Wayland: weston is not installed"
    exit 0
fi
if ! ls "$plugins"/platforms/libqwayland-generic.so >/dev/null 2>&1; then
    echo "SKIP Wayland: Qt's Wayland platform (qt6-wayland) is not installed"
    exit 0
fi
export XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=quorvals-test
weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { cat "$work/weston.log"; fail "weston did not start"; }
QUORVALS_EXPECT_WAYLAND=1 /usr/bin/python3 "$here/deck_window_reader.py" "$play" "$deck"
