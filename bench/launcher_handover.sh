#!/usr/bin/env bash
# Seconds from quorvals-play's start to its exec of the quiz when it reopens a made deck, seven
# times, from strace's execve stamps: the launcher's own part of the reopening, without the
# quiz's start-up and the window polling of bench/launcher.sh.
# Usage: bench/launcher_handover.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/quiz_under_xvfb.sh"
make_work
start_xvfb
export HOME=$work/home XDG_DATA_HOME=$work/data
mkdir -p "$HOME"
package=$work/Package.apkg
python3 "$here/../tests/e2e/make_apkg.py" "$package" "Deck:1:200"
"$build/quorvals-play" "$package" >/dev/null 2>&1 &
pids+=($!)
summary=$(shows "Deck Made")
xdotool windowfocus --sync "$summary"; xdotool key Return
shows "Chinese Quorvals" >/dev/null
kill "${pids[-1]}"
for i in 1 2 3 4 5 6 7; do
    strace -ttt -e trace=execve -o "$work/t$i" "$build/quorvals-play" "$package" >/dev/null 2>&1 &
    pids+=($!)
    sleep 0.6
    kill "${pids[-1]}" 2>/dev/null || true
    python3 -c "
import sys
ts=[float(l.split()[0]) for l in open(sys.argv[1]) if 'execve(' in l and 'ENOENT' not in l]
print(f'{ts[-1]-ts[0]:.3f}', end=' ')" "$work/t$i"
done
echo
