#!/usr/bin/env bash
# A deck made by quorvals-deck from a three-column Chinese list, played in the real window:
# finds which drawn character is on show by comparing the screen with each picture file, types
# its answer with real key presses, and checks that "scores.txt" records it.
set -euo pipefail
quorvals=$(realpath "$1")
deck=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiz_under_xvfb.sh"
make_work

printf '%s\n' '# character, meaning, reading' $'水\twater\tshui3' $'火\tfire\thuo3' \
    $'山\tmountain\tshan1' $'木\ttree\tmu4' $'人\tperson\tren2' > "$work/hanzi.txt"
"$deck" words --quiet "$work/hanzi.txt" "$work/deck"

start_xvfb
cd "$work/deck"
start_quiz "$quorvals"
xwd -id "$window" -silent > "$work/screen.xwd"

# The picture box sits at (24, 8) in the window and shows the picture at its natural size.
shown=$(python3 - "$work/screen.xwd" "$here" *.bmp <<'PY'
import struct, sys
sys.path.insert(0, sys.argv[2])
from xwd_pixel import pixel
dump = open(sys.argv[1], "rb").read()

def differences(path):
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    row = (width * 3 + 3) & ~3
    count = 0
    for y in range(0, height, 3):
        for x in range(0, width, 3):
            at = offset + (height - 1 - y) * row + x * 3
            b, g, r = data[at:at + 3]
            count += pixel(dump, 24 + x, 8 + y) != f"{r:02x}{g:02x}{b:02x}"
    return count

scores = sorted((differences(name), name) for name in sys.argv[3:])
best, name = scores[0]
if best > 10 or scores[1][0] <= best:
    sys.exit(f"no picture matches the screen: {scores}")
print(name)
PY
)
answer=$(echo "$shown" | cut -d. -f2)
echo "on show: $shown"

answer_and_expect_score "$shown" "$answer"
echo "answered '$answer' with real key presses on a quorvals-deck deck; scores.txt recorded it"
