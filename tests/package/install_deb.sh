#!/usr/bin/env bash
# Builds the .deb from a built tree, checks it with lintian, installs it into a throwaway root
# with dpkg --root, plays the installed quiz through the installed launcher on the installed
# deck under Xvfb, chosen in the deck window by Enter (reading the picture on show off the screen and typing its name), shows the
# launcher's error box for a missing folder, then purges the package and checks that nothing of
# it is left behind.
#   install_deb.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ]; then echo "SKIP: dpkg --root needs root"; exit 77; fi

work=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The uninstall target removes what install_manifest.txt lists, so packing must leave it alone:
# a marker stands in for it while cpack runs, and the real one is put back.
manifest=$build/install_manifest.txt
[ -e "$manifest" ] && cp -p "$manifest" "$work/manifest"
restore_manifest() {
    if [ -e "$work/manifest" ]; then cp -p "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
}
trap 'restore_manifest; cleanup' EXIT
echo /nowhere/marker >"$manifest"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not build the package"; }
marker=$(cat "$manifest")
restore_manifest
trap cleanup EXIT
[ "$marker" = /nowhere/marker ] || fail "cpack rewrote the build's install_manifest.txt"
deb=$(ls "$work"/package/quorvals_*.deb)
echo "built $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-wqy-zenhei | fonts-noto-cjk' || fail "no CJK font in Depends"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends does not come from the binaries"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    { grep -v 'root privileges' "$work/lintian.log"; fail "lintian reports an error"; }
echo "lintian reports no error"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
find "$root" | sort >"$work/before"
dpkg=(dpkg --root="$root" --log=/dev/null --force-depends)
"${dpkg[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
for program in quorvals quorvals-deck quorvals-play; do
    [ -x "$root/usr/bin/$program" ] || fail "$program not installed"
done
echo "installed into $root"
dpkg-deb -f "$deb" Recommends | grep -q 'kanjidic-xml' || fail "kanjidic-xml is not recommended"
guide=$("$root/usr/bin/quorvals-deck" --help | sed -n '/in the guide:$/{n;s/^ *//p}')
[ "$guide" = "$root/usr/share/doc/quorvals/decks.md" ] && [ -s "$guide" ] ||
    fail "--help names the guide as \"$guide\", which the package did not install"
echo "--help names the guide where the package installed it"
# A default installation brings the recommended KANJIDIC2, here the host's own.
if [ -e /usr/share/edict/kanjidic2.xml.gz ]; then
    "$root/usr/bin/quorvals-deck" japanese --count 10 "$work/kanji" >"$work/japanese.log" 2>&1 ||
        { cat "$work/japanese.log"; fail "quorvals-deck japanese failed"; }
    [ "$(ls "$work/kanji" | grep -c '\.bmp$')" -eq 10 ] || fail "japanese --count 10 made no ten pictures"
    echo "the installed quorvals-deck made ten kanji pictures"
fi

# Metafiles are drawn by the installed helper, found from the installed programs' folder.
[ -x "$root/usr/libexec/quorvals/quorvals-metafile" ] || fail "the metafile helper is not installed"
mkdir -p "$work/metafiles"
# 40 x 30 pixels, a red rectangle from (5, 5) to (35, 25) on white.
base64 -d >"$work/metafiles/red.wmf" <<<"183GmgAAAAAAACgAHgBgAAAAAABHVwEACQAAAzQAAAACAAgAAAAAAAUAAAALAgAAAAAFAAAADAIeACgABwAAAPwCAAD/AAAAAAAEAAAALQEAAAgAAAD6AgUAAAAAAAAAAAAEAAAALQEBAAcAAAAbBBkAIwAFAAUAAwAAAAAA"
"$root/usr/bin/quorvals-deck" pictures --quiet "$work/metafiles/red.wmf" "$work/drawn" \
    >"$work/pictures.log" 2>&1 || { cat "$work/pictures.log"; fail "quorvals-deck pictures failed on a metafile"; }
[ -s "$work/drawn/1.red.bmp" ] || fail "the installed helper drew no picture of the metafile"
echo "the installed quorvals-deck drew a metafile through the installed helper"

source "$here/../e2e/quiz_under_xvfb.sh"
start_xvfb
export HOME=$work/home XDG_DATA_HOME=$work/data
mkdir -p "$HOME"
cd "$HOME"

# The menu entry's deck window, with the bundled deck first and selected: Enter plays it.
"$root/usr/bin/quorvals-play" >/dev/null 2>&1 &
pids+=($!)
decks_window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Quorvals$" | head -n 1)
[ -n "$decks_window" ] || fail "no deck window"
sleep 0.5
xdotool windowfocus --sync "$decks_window"
xdotool key Return
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Chinese Quorvals$" | head -n 1)
[ -n "$window" ] || fail "Enter in the deck window did not start the quiz"
sleep 1
deck=$XDG_DATA_HOME/quorvals/deck
[ "$(ls "$deck" | wc -l)" -eq "$(ls "$root/usr/share/quorvals/deck" | wc -l)" ] ||
    fail "the player's copy of the deck is not whole"
# X11 window managers show the icon the window sets: the installed one.
# The whole answer is read before it is searched: grep -q leaving early would end xprop with
# SIGPIPE, which pipefail reports as a failure.
for _ in $(seq 50); do
    icon=$(xprop -id "$window" _NET_WM_ICON 2>&1 || true)
    [[ $icon == *'_NET_WM_ICON(CARDINAL) = '* ]] && break
    sleep 0.1
done
[[ $icon == *'_NET_WM_ICON(CARDINAL) = '* ]] ||
    fail "the window sets no icon: $(xprop -id "$window" _NET_WM_ICON WM_NAME 2>&1)"
echo "the window sets the installed icon"
xwd -id "$window" -silent >"$work/screen.xwd"
picture=$(python3 "$here/picture_on_show.py" "$work/screen.xwd" 24 8 "$deck")
[ -n "$picture" ] || fail "no picture of the deck on show"
answer=${picture#*.}
answer=${answer%%.*}
xdotool windowfocus --sync "$window"
xdotool type --delay 30 "$answer"
xdotool key Return
for _ in $(seq 50); do [ -s "$deck/scores.txt" ] && break; sleep 0.1; done
grep -q "^${picture//./\\.}=1"$'\r$' "$deck/scores.txt" ||
    { cat -A "$deck/scores.txt" 2>/dev/null; fail "scores.txt in the player's copy does not record $answer"; }
echo "answered '$answer' on the installed deck through the launcher; the player's scores.txt recorded it"
kill "${pids[-1]}"
"${dpkg[@]}" --verify quorvals || fail "the installed files changed"
[ ! -e "$root/usr/share/quorvals/deck/scores.txt" ] || fail "scores written into the installed deck"

# A player without a terminal sees a missing folder in a box; it ends once the box is closed.
"$root/usr/bin/quorvals-play" "$work/missing" >/dev/null 2>&1 &
launcher=$!
pids+=($launcher)
box=$(timeout 20 xdotool search --sync --onlyvisible --name "^quorvals-play$" | head -n 1)
[ -n "$box" ] || fail "no error box"
xdotool windowfocus --sync "$box"
xdotool key Return
expect_exit "$launcher" 1 "the launcher after an error"
echo "a missing folder is shown in an error box"

"${dpkg[@]}" -P quorvals >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -P failed"; }
find "$root" | sort >"$work/after"
left=$(comm -13 "$work/before" "$work/after" | grep -v "^$root/var/lib/dpkg/" || true)
[ -z "$left" ] || { echo "$left"; fail "files left behind after purging"; }
echo "purged; nothing is left behind"
