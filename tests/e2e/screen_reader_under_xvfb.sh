#!/usr/bin/env bash
# What a screen reader hears of the real window: screen_reader.py, in a D-Bus session of its
# own (where the accessibility bus starts on demand) and a real X server, plays four pictures
# through AT-SPI.
set -euo pipefail
if [ -z "${QUORVALS_IN_SESSION:-}" ]; then
    QUORVALS_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
quorvals=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb=
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

for name in 1.one 2.two 3.three 4.four; do
    cp "$here/../data/bmpsuite/g/pal1.bmp" "$work/$name.bmp"
done

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 800x600x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 number <&"$displayfd"
export DISPLAY=":$number"
/usr/bin/python3 "$here/screen_reader.py" "$quorvals" "$work"
