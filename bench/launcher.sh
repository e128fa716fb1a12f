#!/usr/bin/env bash
# Times quorvals-play on an Anki package of N notes (default 10000) under Xvfb, against its
# parts: quorvals-deck anki on the same package, and the quiz's own start-up on the made deck.
# Each figure runs from launch until the window it waits for shows; the summary window waits
# for the learner, so the first opening is timed in two parts, to the summary and from its Play
# to the quiz. Reopening the package is timed against the quiz's start-up on the same folder.
# Usage: bench/launcher.sh BUILD_DIR [N]
set -euo pipefail
build=$(realpath "$1")
notes=${2:-10000}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/quiz_under_xvfb.sh"
make_work
start_xvfb
export HOME=$work/home XDG_DATA_HOME=$work/data
mkdir -p "$HOME"
now() { date +%s.%N; }
since() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f}')" "$1" "$(now)"; }
# Seconds from starting the program (with its arguments) until the quiz window shows; it is
# stopped then.
quiz_shows() {
    local start
    start=$(now)
    "$@" >/dev/null 2>&1 &
    pids+=($!)
    shows "Chinese Quorvals" >/dev/null
    since "$start"
    kill "${pids[-1]}"
}

package=$work/Package.apkg
python3 "$here/../tests/e2e/make_apkg.py" "$package" "Deck:1:$notes"

start=$(now)
"$build/quorvals-deck" anki --quiet "$package" "$work/by-hand" >/dev/null 2>&1 || true
deck_tool=$(since "$start")
cd "$work/by-hand"
quiz=$(quiz_shows "$build/quorvals")

start=$(now)
"$build/quorvals-play" "$package" >/dev/null 2>&1 &
pids+=($!)
summary=$(shows "Deck Made")
to_summary=$(since "$start")
xdotool windowfocus --sync "$summary"
start=$(now)
xdotool key Return
shows "Chinese Quorvals" >/dev/null
from_play=$(since "$start")
kill "${pids[-1]}"

made=$(find "$XDG_DATA_HOME/quorvals/decks" -mindepth 1 -maxdepth 1 -type d)
cd "$made"
quiz_made=$(quiz_shows "$build/quorvals")
reopen=$(quiz_shows "$build/quorvals-play" "$package")

echo "package of $notes notes, seconds:"
echo "  quorvals-deck anki                   $deck_tool"
echo "  quiz start-up on that deck           $quiz"
echo "  quorvals-play, to the summary        $to_summary"
echo "  quorvals-play, from Play to the quiz $from_play"
echo "  quorvals-play reopening the package  $reopen"
echo "  quiz start-up on the made deck       $quiz_made"
