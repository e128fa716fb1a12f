#!/usr/bin/env bash
# What a screen reader hears of the real window: screen_reader.py, in a D-Bus session of its
# own (where the accessibility bus starts on demand) and a real X server, plays four pictures
# through AT-SPI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiz_under_xvfb.sh"
in_own_session "$@"
quorvals=$(realpath "$1")
make_work

for name in 1.one 2.two 3.three 4.four; do
    cp "$here/../data/bmpsuite/g/pal1.bmp" "$work/$name.bmp"
done

start_xvfb
/usr/bin/python3 "$here/screen_reader.py" "$quorvals" "$work"
