#!/usr/bin/env bash
# Times the real program from launch until its window shows the first picture, under Xvfb, in a
# folder of N pictures (default 100000) and in one of 4, against the floor: listing the folder
# and reading its "scores.txt" with plain tools.
# Usage: bench/whole_program.sh build/quorvals [N]
set -euo pipefail
quorvals=$(realpath "$1")
size=${2:-100000}
work=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; cat "$work/errors.log" >&2; rm -rf "$work"; }
trap cleanup EXIT
touch "$work/errors.log"

make_deck() { # folder count: tiny valid bitmaps, and scores.txt in the folder's order
    python3 - "$1" "$2" <<'PY'
import os, struct, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
pixels = bytes([40, 120, 200, 0])
bitmap = struct.pack("<2sIHHI", b"BM", 58, 0, 0, 54) + \
    struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 2835, 2835, 0, 0) + pixels
for i in range(count):
    with open(f"{folder}/{i}.word{i}.bmp", "wb") as f:
        f.write(bitmap)
names = [n for n in os.listdir(folder)]
with open(f"{folder}/scores.txt", "w", newline="") as f:
    f.write("".join(f"{n}={i % 3}\r\n" for i, n in enumerate(names)))
PY
}

now() { date +%s.%N; }

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 800x600x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 number <&"$displayfd"
export DISPLAY=":$number"

launch() { # folder: seconds from launch until the window is on screen
    cd "$1"
    local start end
    start=$(now)
    "$quorvals" >/dev/null 2>>"$work/errors.log" &
    local pid=$!
    until xdotool search --onlyvisible --name "^Chinese Quorvals$" >/dev/null 2>&1; do sleep 0.002; done
    end=$(now)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    cd - >/dev/null
    echo "$end - $start" | bc -l
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

make_deck "$work/small" 4
make_deck "$work/large" "$size"
sync
for _ in 1 2; do launch "$work/large" >/dev/null; done # warm the caches
small=$(for _ in 1 2 3 4 5; do launch "$work/small"; done | median)
large=$(for _ in 1 2 3 4 5; do launch "$work/large"; done | median)
floor=$(for _ in 1 2 3 4 5; do
    start=$(now); ls -f "$work/large" >/dev/null; cat "$work/large/scores.txt" >/dev/null; end=$(now)
    echo "$end - $start" | bc -l
done | median)

printf '%-34s %10s\n' "launch until the first picture" "ms"
printf '%-34s %10.1f\n' "4 pictures" "$(echo "$small * 1000" | bc -l)"
printf '%-34s %10.1f\n' "$size pictures" "$(echo "$large * 1000" | bc -l)"
printf '%-34s %10.1f\n' "what $size pictures add" "$(echo "($large - $small) * 1000" | bc -l)"
printf '%-34s %10.1f\n' "floor: ls -f and cat scores.txt" "$(echo "$floor * 1000" | bc -l)"
printf '%-34s %10.2f\n' "ratio: added / floor" "$(echo "($large - $small) / $floor" | bc -l)"
