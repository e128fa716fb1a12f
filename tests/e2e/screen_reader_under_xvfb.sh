#!/usr/bin/env bash
# What a screen reader hears of the real window: screen_reader.py, in a D-Bus session of its
# own (where the accessibility bus starts on demand) and a real X server, plays four pictures
# through AT-SPI.
set -euo pipefail
# The accessibility bus's socket goes in $XDG_RUNTIME_DIR (else in ~/.cache): one of its own, so
# that tests running side by side do not take each other's.
if [ -z "${QUORVALS_IN_SESSION:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR QUORVALS_IN_SESSION=1
    status=0
    dbus-run-session -- bash "$0" "$@" || status=$?
    rm -rf "$XDG_RUNTIME_DIR"
    exit "$status"
fi
quorvals=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiz_under_xvfb.sh"
make_work

for name in 1.one 2.two 3.three 4.four; do
    cp "$here/../data/bmpsuite/g/pal1.bmp" "$work/$name.bmp"
done

start_xvfb
/usr/bin/python3 "$here/screen_reader.py" "$quorvals" "$work"
