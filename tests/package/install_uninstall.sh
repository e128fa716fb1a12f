#!/usr/bin/env bash
# Installs a built tree into a throwaway prefix, removes it with the uninstall target, and checks
# that no file and none of Quorvals' own folders are left. The build folder's install manifest,
# which a real installation's uninstall needs, is put back as it was.
#   install_uninstall.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
manifest=$build/install_manifest.txt
[ -e "$manifest" ] && cp -p "$manifest" "$work/manifest"
restore() {
    if [ -e "$work/manifest" ]; then cp -p "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$work"
}
trap restore EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$work/prefix
mkdir -p "$prefix/share/icons/hicolor/48x48/apps"
touch "$prefix/share/icons/hicolor/48x48/apps/other-program.png"
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/quorvals bin/quorvals-deck bin/quorvals-play share/man/man1/quorvals.1.gz \
    share/man/man1/quorvals-deck.1.gz share/man/man1/quorvals-play.1.gz share/applications/org.quorvals.Quorvals.desktop \
    share/metainfo/org.quorvals.Quorvals.metainfo.xml \
    share/icons/hicolor/scalable/apps/org.quorvals.Quorvals.svg \
    share/icons/hicolor/48x48/apps/org.quorvals.Quorvals.png share/quorvals/deck/1.water.bmp \
    share/doc/quorvals/copyright share/doc/quorvals/decks.md; do
    [ -e "$prefix/$file" ] || fail "cmake --install did not install $file"
done

guide=$("$prefix/bin/quorvals-deck" --help | sed -n '/in the guide:$/{n;s/^ *//p}')
[ "$guide" = "$prefix/share/doc/quorvals/decks.md" ] ||
    fail "--help names the guide as \"$guide\", not where it is installed"
cmp -s "$guide" "$(dirname "$0")/../../docs/decks.md" || fail "the installed guide is not docs/decks.md"
echo "--help names the guide where it is installed"

cmake --build "$build" --target uninstall >/dev/null
left=$(find "$prefix" -type f ! -name other-program.png; find "$prefix" -name '*quorvals*')
[ -z "$left" ] || { echo "$left"; fail "left behind after uninstall"; }
[ -e "$prefix/share/icons/hicolor/48x48/apps/other-program.png" ] || fail "another program's file went"
echo "installed and uninstalled; only the other program's file is left"
