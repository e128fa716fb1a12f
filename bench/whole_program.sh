#!/usr/bin/env bash
# Times the real program from launch until its window shows the first picture, under Xvfb, in a
# folder of N pictures (default 100000) and in one of 4, against the floor: listing the folder
# and reading its "scores.txt" with plain tools. The large folder's "scores.txt" comes in the
# folder's listing order (as the quiz writes it), in numeric order and in random order.
# Usage: bench/whole_program.sh build/quorvals [N]
set -euo pipefail
quorvals=$(realpath "$1")
size=${2:-100000}
work=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; cat "$work/errors.log" >&2; rm -rf "$work"; }
trap cleanup EXIT
touch "$work/errors.log"

make_deck() { # folder count order: tiny valid bitmaps, and scores.txt in that order
    python3 - "$1" "$2" "${3:-listing}" <<'PY'
import os, random, struct, sys
folder, count, order = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.makedirs(folder)
pixels = bytes([40, 120, 200, 0])
bitmap = struct.pack("<2sIHHI", b"BM", 58, 0, 0, 54) + \
    struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 2835, 2835, 0, 0) + pixels
for i in range(count):
    with open(f"{folder}/{i}.word{i}.bmp", "wb") as f:
        f.write(bitmap)
names = [f"{i}.word{i}.bmp" for i in range(count)]
if order == "listing":
    names = os.listdir(folder)
elif order == "random":
    random.Random(count).shuffle(names)
with open(f"{folder}/scores.txt", "w", newline="") as f:
    f.write("".join(f"{n}={i % 3}\r\n" for i, n in enumerate(names)))
PY
}

now() { date +%s.%N; }

source "$(dirname "$0")/../tests/e2e/quiz_under_xvfb.sh"
start_xvfb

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
for order in listing numeric random; do make_deck "$work/$order" "$size" "$order"; done
sync
for _ in 1 2; do launch "$work/listing" >/dev/null; done # warm the caches
small=$(for _ in $(seq 9); do launch "$work/small"; done | median)
printf '%-34s %10s %10s %8s\n' "launch until the first picture" "added ms" "floor ms" "ratio"
printf '%-34s %10.1f\n' "4 pictures (whole launch)" "$(echo "$small * 1000" | bc -l)"
for order in listing numeric random; do
    large=$(for _ in $(seq 9); do launch "$work/$order"; done | median)
    floor=$(for _ in $(seq 9); do
        start=$(now); ls -f "$work/$order" >/dev/null; cat "$work/$order/scores.txt" >/dev/null; end=$(now)
        echo "$end - $start" | bc -l
    done | median)
    printf '%-34s %10.1f %10.1f %8.2f\n' "$size pictures, $order order" \
        "$(echo "($large - $small) * 1000" | bc -l)" "$(echo "$floor * 1000" | bc -l)" \
        "$(echo "($large - $small) / $floor" | bc -l)"
done
