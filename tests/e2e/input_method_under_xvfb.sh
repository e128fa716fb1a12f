#!/usr/bin/env bash
# An input method's composition is taken when Go is clicked with the mouse: the real quiz under
# Xvfb with IBus and its pinyin engine, every answer 水; "shui" is typed, 水 is composing, and a
# click on Go must record a right answer. Skips where IBus or its pinyin engine cannot run.
set -euo pipefail
if [ -z "${QUORVALS_IN_SESSION:-}" ]; then
    QUORVALS_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
quorvals=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
command -v ibus-daemon >/dev/null || skip "no IBus (ibus-daemon) to compose with"
[ -e /usr/share/ibus/component/libpinyin.xml ] || skip "no IBus pinyin engine (ibus-libpinyin)"
[ -e "$(find /usr/lib -path '*platforminputcontexts/libibusplatforminputcontextplugin.so' | head -n 1)" ] ||
    skip "no Qt input context for IBus"
source "$here/quiz_under_xvfb.sh"
make_work
for i in 1 2 3 4; do
    cp "$here/../data/bmpsuite/g/pal1.bmp" "$work/$i.水.bmp"
done

start_xvfb
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME"
ibus-daemon --daemonize --replace --panel=disable --xim 2>/dev/null ||
    skip "ibus-daemon does not start here"
for _ in $(seq 100); do ibus engine libpinyin 2>/dev/null && break; sleep 0.1; done
[ "$(ibus engine 2>/dev/null)" = libpinyin ] || skip "IBus does not take the pinyin engine"

cd "$work"
export QT_IM_MODULE=ibus
start_quiz "$quorvals"
[ -n "$window" ] || { echo "FAIL: the quiz did not show"; exit 1; }
xdotool windowfocus --sync "$window"
# IBus may drop the engine for a new input context; it is set again once the box has the focus.
ibus engine libpinyin 2>/dev/null || true
sleep 0.5
xdotool type --delay 100 shui
sleep 1
[ ! -e scores.txt ] || { echo "FAIL: an answer was taken before Go"; exit 1; }
# Go, 152,104 and 33 x 25 in the window.
xdotool mousemove --window "$window" 168 116 click 1
for _ in $(seq 50); do [ -s scores.txt ] && break; sleep 0.1; done
grep -q '=1'$'\r$' scores.txt 2>/dev/null ||
    { echo "FAIL: the composition was not taken as the answer: $(cat -A scores.txt 2>/dev/null)"; exit 1; }
echo "a composition on show was taken as the answer when Go was clicked"
# IBus and its engine write their cache into the work folder until they are stopped.
ibus exit 2>/dev/null || true
