#!/usr/bin/env bash
# Usage: bench/launcher_turns.sh OLD_BUILD NEW_BUILD N: N turns of the two builds, one whole
# bench/launcher.sh each, printed as a table with the ratios against their targets.
set -euo pipefail
cd "$(dirname "$0")/.."
printf '%-5s %-6s %-6s %-6s %-6s %-12s %-14s %-8s %-14s %-6s %s\n' turn build load anki quiz "to summary" "Play to quiz" reopen "quiz on made" first reopening
for turn in $(seq "$3"); do
    for build in old new; do
        dir=$2; [ $build = old ] && dir=$1
        load=$(cut -d' ' -f1 /proc/loadavg)
        out=$(bash bench/launcher.sh "$dir" 10000 2>/dev/null)
        OUT=$out python3 - "$turn" "$build" "$load" <<'P'
import os, sys
v = [float(l.split()[-1]) for l in os.environ["OUT"].splitlines() if l.startswith("  ")]
anki, quiz, summary, play, reopen, made = v
print(f"{sys.argv[1]:<5} {sys.argv[2]:<6} {sys.argv[3]:<6} {anki:<6.2f} {quiz:<6.2f} {summary:<12.2f} {play:<14.2f} {reopen:<8.2f} {made:<14.2f} {(summary + play) / (anki + quiz):<6.2f} {reopen / made:.2f}")
P
    done
done
