#!/usr/bin/env bash
# Plays the real executable in a real X server with real key presses: reads the picture on
# show off the screen, types its name, presses Enter, and checks that "scores.txt" records it.
# Then starts a second copy in the same folder and checks that it refuses to run.
set -euo pipefail
quorvals=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiz_under_xvfb.sh"
make_work

# Four solid 40 x 40 pictures; the colour on screen tells which one is on show.
python3 - "$work" <<'PY'
import struct, sys
colors = {"red": (255, 0, 0), "green": (0, 255, 0), "blue": (0, 0, 255), "yellow": (255, 255, 0)}
for number, (name, (r, g, b)) in enumerate(colors.items(), 1):
    row = bytes([b, g, r]) * 40
    pixels = row * 40
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 40, 40, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    open(f"{sys.argv[1]}/{number}.{name}.bmp", "wb").write(header + info + pixels)
PY

start_xvfb
cd "$work"
start_quiz "$quorvals"
xwd -id "$window" -silent > screen.xwd
color=$(python3 "$here/xwd_pixel.py" screen.xwd $((24 + 20)) $((8 + 20)))
case "$color" in
    ff0000) answer=red ;; 00ff00) answer=green ;; 0000ff) answer=blue ;; ffff00) answer=yellow ;;
    *) echo "FAIL: no picture on show (pixel $color)"; exit 1 ;;
esac
rm screen.xwd

picture=$(ls ./*."$answer".bmp)
answer_and_expect_score "${picture#./}" "$answer"
echo "answered '$answer' with real key presses; scores.txt recorded it"

# A second copy in the same folder must refuse: it shows the error box and ends once it closes.
"$quorvals" >/dev/null 2>&1 &
second=$!
pids+=($second)
box=$(timeout 20 xdotool search --sync --onlyvisible --name "^quorvals$" | head -n 1)
xdotool windowfocus --sync "$box"
xdotool key Return
expect_exit "$second" 1 "the second copy"
kill -0 "${pids[1]}" || { echo "FAIL: the first copy died"; exit 1; }
echo "a second copy in the same folder refused to run"

# A signal while start-up's message box is up ends the quiz, not only the box.
mkdir three
cp ./1.*.bmp ./2.*.bmp ./3.*.bmp three/
(cd three && exec "$quorvals" >/dev/null 2>../three.err) &
third=$!
pids+=($third)
timeout 20 xdotool search --sync --onlyvisible --name "^quorvals$" >/dev/null
kill -TERM "$third"
expect_exit "$third" 143 "the quiz sent SIGTERM during its message box"
echo "SIGTERM during start-up's message box ended the quiz"
grep -q '^quorvals: Too few pictures: found 3' three.err ||
    { echo "FAIL: start-up's message is not on standard error: $(cat three.err)"; exit 1; }
echo "start-up's message is on standard error too"

# The quiz takes no arguments, so the toolkit's own options change nothing: the window keeps
# its caption, its place and its size.
mkdir options
cp ./*.bmp options/
cd options
"$quorvals" -qwindowtitle X -geometry 400x100+10+10 -reverse >/dev/null 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$!" | head -n 1)
title=$(xdotool getwindowname "$window")
[ "$title" = "Chinese Quorvals" ] || { echo "FAIL: with Qt's options the window is \"$title\""; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$X,$Y,$WIDTH,$HEIGHT" != "477,125,186,261" ]; then
    echo "FAIL: with Qt's options the window is at $X,$Y, $WIDTH x $HEIGHT"; exit 1
fi
echo "Qt's own command-line options were not taken"

# At twice the size the designed place would put Go and the last choice off an 800 x 600 screen.
mkdir ../twice
cp ./*.bmp ../twice/
cd ../twice
QT_SCALE_FACTOR=2 "$quorvals" >/dev/null 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$!" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$WIDTH,$HEIGHT" != "372,522" ] || [ $((X + WIDTH)) -gt 800 ] || [ $((Y + HEIGHT)) -gt 600 ]; then
    echo "FAIL: at twice the size the window is at $X,$Y, $WIDTH x $HEIGHT"; exit 1
fi
echo "at twice the size the window is all on the screen, at $X,$Y"
