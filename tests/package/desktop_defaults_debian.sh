#!/usr/bin/env bash
# Debian's own Thunar, PCManFM and KWordQuiz entries and type definitions, with Quorvals' installed
# entries added beside them in a throwaway data folder and no mimeapps.list anywhere: xdg-mime, as
# Xfce and LXDE run it, and GIO name the same default for folders and .kvtml files before and
# after, and xdg-mime gives real deck files the types the entries declare.
#   desktop_defaults_debian.sh BUILD_DIR QUORVALS_PLAY
set -euo pipefail
build=$(realpath "$1")
play=$(realpath "$2")
fail() { echo "FAIL: $*"; exit 1; }
for package in thunar pcmanfm kwordquiz xdg-utils; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        { echo "SKIP: $package is not installed (tools/setup-debian.sh test)"; exit 77; }
done
work=$(mktemp -d)
trap "rm -rf $work" EXIT

# The data folder's install script alone: the build's install_manifest.txt is left as it is.
prefix=$work/prefix
cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$build/data/cmake_install.cmake" >/dev/null

export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
export XDG_CONFIG_DIRS=$work/etc XDG_DATA_DIRS=$work/usr
apps=$work/usr/applications
mime=$work/usr/mime
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS" "$apps" "$mime/packages" "$work/bin"
# GIO passes over an entry whose program is not on the PATH.
ln -s "$play" "$work/bin/quorvals-play"
export PATH=$work/bin:$PATH
for package in thunar pcmanfm kwordquiz; do
    dpkg -L "$package" | grep '^/usr/share/applications/.*\.desktop$' | xargs cp -t "$apps"
done
find /usr/share/mime/packages -name '*.xml' ! -name 'org.quorvals.*' -exec cp -t "$mime/packages" {} +
refresh() {
    update-desktop-database "$apps"
    update-mime-database "$mime" >/dev/null
}
answers() {
    for desktop in XFCE LXDE; do
        for type in inode/directory application/x-kvtml; do
            echo "xdg-mime $desktop $type: $(XDG_CURRENT_DESKTOP=$desktop xdg-mime query default "$type")"
        done
    done
    for type in inode/directory application/x-kvtml; do
        echo "gio $type: $(gio mime "$type" | sed -n '1s/.*: //p')"
    done
}
refresh
answers >"$work/before"
sed 's/^/before: /' "$work/before"
grep -q 'directory: \(thunar\|pcmanfm\)\.desktop$' "$work/before" ||
    fail "neither Thunar nor PCManFM opens folders before Quorvals is installed"
[ "$(grep -c 'kvtml: org\.kde\.kwordquiz\.desktop$' "$work/before")" -eq 3 ] ||
    fail "KWordQuiz does not open .kvtml files before Quorvals is installed"

cp "$prefix"/share/applications/*.desktop "$apps/"
cp "$prefix"/share/mime/packages/*.xml "$mime/packages/"
refresh
answers >"$work/after"
sed 's/^/after:  /' "$work/after"
diff "$work/before" "$work/after" || fail "installing Quorvals changed a default program"
[[ $(gio mime inode/directory) == *zz-org.quorvals.Quorvals.open.desktop* ]] ||
    fail "Quorvals is not offered for folders"

# Real files: an Anki package is a zip archive, and KWordQuiz's own example.
files=$work/files
mkdir -p "$files"
python3 - "$files" <<'PY'
import sqlite3, sys, zipfile
sqlite3.connect(f"{sys.argv[1]}/collection.anki2").execute("create table col (id integer)")
for name in ("Spanish.apkg", "Collection.colpkg"):
    with zipfile.ZipFile(f"{sys.argv[1]}/{name}", "w") as package:
        package.write(f"{sys.argv[1]}/collection.anki2", "collection.anki2")
        package.writestr("media", "{}")
PY
cp /usr/share/kwordquiz/examples/example.kvtml "$files/"
for desktop in XFCE LXDE; do
    while read -r name type; do
        got=$(XDG_CURRENT_DESKTOP=$desktop xdg-mime query filetype "$files/$name")
        [ "$got" = "$type" ] || fail "xdg-mime in $desktop says $name is \"$got\", not $type"
    done <<'LIST'
Spanish.apkg application/x-apkg
Collection.colpkg application/x-colpkg
example.kvtml application/x-kvtml
LIST
done
echo "xdg-mime gives the deck files the declared types"
