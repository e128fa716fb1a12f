#!/usr/bin/env bash
# quorvals-play from the desktop, under a real X server with real key presses: a package of two
# decks is opened by its file:// URI, one deck chosen, the progress and the summary seen and the
# quiz reached on the made deck; reopened, the same deck plays at once with its scores; the
# package gains notes, and only their pictures are added; a making cancelled midway leaves
# nothing; the deck window's counts are those of quorvals-deck status; a word list and a
# Mnemosyne export are made and played; Open… in the deck window asks again, for another deck of
# the package.
#   launcher_under_xvfb.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/quiz_under_xvfb.sh"
make_work
start_xvfb
fail() { echo "FAIL: $*"; exit 1; }
export HOME=$work/home XDG_DATA_HOME=$work/data
mkdir -p "$HOME"
decks=$XDG_DATA_HOME/quorvals/decks
play=$build/quorvals-play

# Sets "found" to the window of that title once it shows.
wait_window() {
    found=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)
    [ -n "$found" ] || fail "no window \"$1\""
    sleep 0.3
}
keys() { xdotool windowfocus --sync "$found"; xdotool key --delay 80 "$@"; }
made_decks() { find "$decks" -mindepth 1 -maxdepth 1 2>/dev/null | sort; }

package="$work/My Spanish.apkg"
python3 "$here/make_apkg.py" "$package" "Spanish::Food:1:5" "Spanish::Verbs:101:3" "French:201:4"
uri="file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$package")"
[[ $uri == *%20* ]] || fail "the URI is not percent-encoded: $uri"

# First opening: the deck tree (French first, then Spanish with its subdecks), Spanish chosen.
"$play" "$uri" >"$work/play.log" 2>&1 &
pids+=($!)
wait_window "Choose a Deck"
keys Down Return
wait_window "Deck Made"
keys Return
start_quiz_window() { window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Chinese Quorvals$" | head -n 1); [ -n "$window" ] || { cat "$work/play.log"; fail "no quiz window"; }; sleep 1; }
start_quiz_window
deck=$(made_decks)
[ "$(echo "$deck" | wc -l)" -eq 1 ] || fail "not one deck made: $deck"
[ "$(ls "$deck" | wc -l)" -eq 8 ] || fail "the Spanish deck has not its 8 pictures: $(ls "$deck")"
[ "$(readlink "/proc/${pids[-1]}/cwd")" = "$deck" ] || fail "the quiz does not play the made deck"
[ -e "$deck/1.answer 1.bmp" ] || fail "the pictures are not the cards'"
echo "chose Spanish in the deck tree, saw the summary, and the quiz plays its 8 pictures"
printf '1.answer 1.bmp=2\r\n' >"$deck/scores.txt" # as if the learner had played on
kill "${pids[-1]}"

# Reopening: no chooser and no summary, the same deck and its scores.
"$play" "$package" >"$work/play.log" 2>&1 &
pids+=($!)
start_quiz_window
[ "$(readlink "/proc/${pids[-1]}/cwd")" = "$deck" ] || fail "reopening plays another folder"
[ "$(made_decks)" = "$deck" ] || fail "reopening made another deck"
grep -q '^1\.answer 1\.bmp=2' "$deck/scores.txt" || fail "reopening lost the scores"
echo "reopened: the same deck with its scores, at once"
kill "${pids[-1]}"

# The package gains two notes in Spanish (and one in French): two pictures are added, told.
before=$(ls "$deck" | grep '\.bmp$' | sort)
python3 "$here/make_apkg.py" "$package" "Spanish::Food:1:6" "Spanish::Verbs:101:4" "French:201:5"
touch -d '+1 minute' "$package"
"$play" "$package" >"$work/play.log" 2>&1 &
pids+=($!)
wait_window "New Cards"
keys Return
start_quiz_window
after=$(ls "$deck" | grep '\.bmp$' | sort)
added=$(comm -13 <(echo "$before") <(echo "$after"))
[ "$(comm -23 <(echo "$before") <(echo "$after"))" = "" ] || fail "pictures went"
[ "$added" = $'10.answer 104.bmp\n9.answer 6.bmp' ] || fail "added: $added"
grep -q '^1\.answer 1\.bmp=2' "$deck/scores.txt" || fail "updating touched the scores"
echo "the changed package gave only its two new pictures"
kill "${pids[-1]}"

# Cancelled midway: a package big enough to show the progress window.
python3 "$here/make_apkg.py" "$work/Big.apkg" "Big:1:40000"
"$play" "$work/Big.apkg" >"$work/play.log" 2>&1 &
launcher=$!
pids+=($launcher)
wait_window "Making a Deck"
# Cancelled once pictures are being made: the package is read whole first, which takes as long
# as the machine is busy.
for _ in $(seq 300); do
    [ -n "$(find "$decks" -name '*.bmp' -path '*.making-*' | head -n 1)" ] && break
    sleep 0.1
done
[ -n "$(find "$decks" -name '*.bmp' -path '*.making-*' | head -n 1)" ] || fail "nothing was being made"
keys Escape
timeout 60 tail --pid="$launcher" -f /dev/null || { xdotool search --onlyvisible --name . getwindowname %@; fail "the launcher kept running after Cancel"; }
wait "$launcher" || fail "the launcher failed after Cancel"
[ "$(made_decks)" = "$deck" ] || fail "Cancel left something behind: $(made_decks)"
echo "Cancel midway left nothing behind"

# The deck window: the made deck first (the bundled one is never played here), its counts as
# status counts them; Enter plays it.
"$play" >"$work/play.log" 2>&1 &
pids+=($!)
wait_window "Quorvals"
xwd -id "$found" -silent >"$work/decks.xwd"
status=$("$build/quorvals-deck" status "$deck")
learned=$(echo "$status" | sed -n 's/^learned.* \([0-9]\+\)  .*/\1/p')
progress=$(echo "$status" | sed -n 's/^in progress.* \([0-9]\+\)  .*/\1/p')
[ "$learned/$progress" = "0/1" ] || fail "status counts $learned/$progress"
keys Return
start_quiz_window
[ "$(readlink "/proc/${pids[-1]}/cwd")" = "$deck" ] || fail "Enter in the deck window plays another deck"
echo "the deck window lists the made deck first and Enter plays it"
kill "${pids[-1]}"

# A word list, with a line that is refused: the summary lists it, and the quiz plays the rest.
# Opens a deck file, takes the summary and reaches the quiz; "made" is the folder it plays.
play_made() {
    "$play" "$1" >"$work/play.log" 2>&1 &
    pids+=($!)
    wait_window "Deck Made"
    keys Return
    start_quiz_window
    made=$(readlink "/proc/${pids[-1]}/cwd")
}
printf 'sol\tsun\nluna\tmoon\nagua\t\nfuego\tfire\ntierra\tearth\n' >"$work/words.txt"
play_made "$work/words.txt"
[ "$(ls "$made" | sort | tr '\n' ' ')" = "1.sun.bmp 2.moon.bmp 3.fire.bmp 4.earth.bmp " ] ||
    fail "the word list made: $(ls "$made")"
echo "a word list is made and played, its refused line left out"
kill "${pids[-1]}"

# Mnemosyne's own .cards export is made through quorvals-deck mnemosyne, its image from the archive.
cp "$here/../deck/data/mnemosyne/mnemosyne-2.cards" "$work/animals.cards"
play_made "$work/animals.cards"
[ "$(ls "$made" | sort -n | tr '\n' ' ')" = \
    "1.cat.bmp 2.mouse.bmp 3.maus.bmp 4.horse.bmp 5.pferd.bmp 6.cone.bmp 7.dog.bmp " ] ||
    fail "the .cards export made: $(ls "$made")"
echo "a Mnemosyne .cards export is made and played"
kill "${pids[-1]}"

# Another deck of the package: Open… in the deck window asks again, and French is made beside
# Spanish; asked once more, Spanish (marked made) plays at once with its scores.
open_package() {
    "$play" >"$work/play.log" 2>&1 &
    pids+=($!)
    wait_window "Quorvals"
    keys ctrl+o
    wait_window "Open a Deck File"
    xdotool windowfocus --sync "$found"
    xdotool type --delay 20 "$package"
    xdotool key Return
    wait_window "Choose a Deck"
}
open_package
keys Home Return
wait_window "Deck Made"
keys Return
start_quiz_window
french=$(readlink "/proc/${pids[-1]}/cwd")
[ "$french" != "$deck" ] || fail "Open… of the package played its Spanish deck without asking"
[ "$(ls "$french" | grep -c '\.bmp$')" -eq 5 ] || fail "the French deck made: $(ls "$french")"
kill "${pids[-1]}"
open_package
keys Home Down Return
start_quiz_window
[ "$(readlink "/proc/${pids[-1]}/cwd")" = "$deck" ] || fail "choosing the made Spanish deck plays another"
grep -q '^1\.answer 1\.bmp=2' "$deck/scores.txt" || fail "the Spanish deck lost its scores"
echo "Open… of the package again chose French beside Spanish, and the made Spanish played as it was"
