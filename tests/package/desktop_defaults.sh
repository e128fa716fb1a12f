#!/usr/bin/env bash
# Quorvals' desktop entries and type definitions, put beside two file managers, a text editor and
# KWordQuiz in a throwaway data folder with no mimeapps.list anywhere: the default program of each
# type is what it was before, and real deck files get the types the entries declare.
#   desktop_defaults.sh SOURCE_DIR
set -euo pipefail
data=$(realpath "$1")/data
work=$(mktemp -d)
trap "rm -rf $work" EXIT
fail() { echo "FAIL: $*"; exit 1; }

export XDG_DATA_HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/config
export XDG_DATA_DIRS=$work/usr XDG_CURRENT_DESKTOP=XFCE
apps=$work/usr/applications
mkdir -p "$apps" "$work/usr/mime/packages" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
cp /usr/share/mime/packages/freedesktop.org.xml "$work/usr/mime/packages/"
# GIO passes over an entry whose program is not on the PATH: each stands in with one that is.
mkdir -p "$work/bin"
ln -s /bin/true "$work/bin/quorvals-play"
export PATH=$work/bin:$PATH
entry() { # FILE MIMETYPES
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true %%f\nMimeType=%s\n' \
        "${1%.desktop}" "$2" >"$apps/$1"
}
entry thunar.desktop 'inode/directory;'
entry pcmanfm.desktop 'inode/directory;'
entry org.xfce.mousepad.desktop 'text/plain;'
entry org.kde.kwordquiz.desktop 'application/x-kvtml;'
# KWordQuiz's type comes with KDE's libraries on Debian; without them it is ours alone.
refresh() {
    update-desktop-database "$apps"
    update-mime-database "$work/usr/mime" >/dev/null
}
default_of() { gio mime "$1" | sed -n 1p; }
types=(inode/directory text/plain text/csv text/tab-separated-values application/x-kvtml
    application/zip application/xml)
refresh
for type in "${types[@]}"; do default_of "$type"; done >"$work/before"
grep -q 'thunar\|pcmanfm' "$work/before" || fail "no file manager is the default for folders"

cp "$data/org.quorvals.Quorvals.desktop" "$data/zz-org.quorvals.Quorvals.open.desktop" "$apps/"
cp "$data/org.quorvals.Quorvals.xml" "$work/usr/mime/packages/"
refresh 2>"$work/refresh.log"
[ ! -s "$work/refresh.log" ] || { cat "$work/refresh.log"; fail "the definitions draw warnings"; }
for type in "${types[@]}"; do default_of "$type"; done >"$work/after"
diff "$work/before" "$work/after" || fail "installing changed a default program"
echo "no default changed: $(tr '\n' ' ' <"$work/after")"

# Offered, though: each deck type lists the entry among its programs.
for type in inode/directory application/x-apkg application/x-colpkg application/x-kvtml \
    application/x-mnemosyne-cards text/plain text/csv text/tab-separated-values; do
    [[ $(gio mime "$type") == *zz-org.quorvals.Quorvals.open.desktop* ]] ||
        fail "Quorvals is not offered for $type"
done
# Where no program but this one opens a type, it is the default: an Anki package.
[[ $(default_of application/x-apkg) == *zz-org.quorvals.Quorvals.open.desktop ]] ||
    fail "Quorvals does not open an Anki package that nothing else opens"

# Real files, named and filled as the deck files are.
files=$work/files
mkdir -p "$files/folder"
printf 'PK\003\004\024\000\000\000\000\000' >"$files/Spanish.apkg"
printf 'PK\003\004\024\000\000\000\000\000' >"$files/Collection.colpkg"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE kvtml PUBLIC "kvtml2.dtd" "http://edu.kde.org/kvtml/kvtml2.dtd">\n<kvtml version="2.0"></kvtml>\n' >"$files/animals.kvtml"
printf 'water\tshui\n' >"$files/words.txt"
printf 'water,shui\n' >"$files/words.csv"
printf 'water\tshui\n' >"$files/words.tsv"
# Mnemosyne's own export is claimed by its content; other programs' .cards files are not.
cp "$(realpath "$1")/tests/deck/data/mnemosyne/mnemosyne-2.cards" "$files/animals.cards"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w").writestr("deck.json", "{}")' \
    "$files/game.cards"
printf 'ace of spades\n' >"$files/hand.cards"
while read -r name type; do
    got=$(gio info -a standard::content-type "$files/$name" | sed -n 's/.*standard::content-type: //p')
    [ "$got" = "$type" ] || fail "$name is $got, not $type"
done <<'LIST'
Spanish.apkg application/x-apkg
Collection.colpkg application/x-colpkg
animals.kvtml application/x-kvtml
words.txt text/plain
words.csv text/csv
words.tsv text/tab-separated-values
animals.cards application/x-mnemosyne-cards
game.cards application/zip
hand.cards text/plain
folder inode/directory
LIST
echo "deck files have the declared types"
