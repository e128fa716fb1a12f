#!/usr/bin/env bash
# Peak memory and time of quorvals-deck on hostile inputs made here, each under /usr/bin/time -v:
# a package of a few hundred kilobytes whose Zstandard collection expands past the database
# bound, one whose collection is a database of gigabytes of pages no card reads, a package of
# 500,000 zip entries, and a .kvtml of 2,000,000 small entries.
# Usage: bench/hostile_peaks.sh build/quorvals-deck
set -euo pipefail
deck=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() { # label command...
    local label=$1
    shift
    local status=0
    /usr/bin/time -v -o "$work/time" "$@" >"$work/out" 2>&1 || status=$?
    printf '%-44s exit %3s  peak %6d MB  %6.1f s  %s\n' "$label" "$status" \
        "$(($(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time") / 1024))" \
        "$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
            awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')" \
        "$(tail -c 160 "$work/out" | tr '\n' ' ')"
}

# The collection's database, in the older schema, with one Basic note; then padded with a table
# of zero pages that nothing reads.
python3 "$here/../tests/e2e/make_apkg.py" "$work/basic.apkg" "Deck:1:1"
(cd "$work" && unzip -q basic.apkg collection.anki2 && mv collection.anki2 plain.anki2)
cp "$work/plain.anki2" "$work/padded.anki2"
sqlite3 "$work/padded.anki2" "CREATE TABLE padding (b BLOB);
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 48)
  INSERT INTO padding SELECT zeroblob(60000000) FROM n;"
package() { # name collection-entry file-to-compress: the newest form, an empty media map
    (cd "$work" && rm -rf p && mkdir p && zstd -q -19 --long=27 -c "$3" >"p/$2" &&
        printf '' | zstd -q -c >p/media && cd p && zip -q -0 "../$1" "$2" media)
}
# 5 GiB of zero bytes as the newest form's collection: past the 4 GiB bound.
head -c $((5 << 30)) /dev/zero >"$work/zeros"
package bomb.apkg collection.anki21b "$work/zeros"
rm "$work/zeros"
package padded.apkg collection.anki21b "$work/padded.anki2"
rm "$work/padded.anki2"
ls -l "$work/bomb.apkg" "$work/padded.apkg" | awk '{ print $5, $NF }'
measure "5 GiB Zstandard collection" "$deck" anki "$work/bomb.apkg" "$work/out-bomb"
measure "2.9 GB database of unread pages" "$deck" anki "$work/padded.apkg" "$work/out-padded"

python3 - "$work/entries.apkg" "$work/plain.anki2" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    z.write(sys.argv[2], "collection.anki2")
    z.writestr("media", "{}")
    for i in range(499998):
        z.writestr(str(i), b"")
PY
ls -l "$work/entries.apkg" | awk '{ print $5, $NF }'
measure "500,000 zip entries" "$deck" anki "$work/entries.apkg" "$work/out-entries"

kvtml() { # path entries: each two translations of a few letters
    python3 - "$1" "$2" "$3" <<'PY'
import sys
path, count, attributes = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(path, "w") as f:
    f.write('<?xml version="1.0"?>\n<kvtml version="2.0"><entries>\n')
    for i in range(count):
        f.write(f'<entry{attributes.format(i)}><translation id="0"><text>w{i}</text></translation>'
                f'<translation id="1"><text>a{i}</text></translation></entry>\n')
    f.write("</entries></kvtml>\n")
PY
    ls -l "$1" | awk '{ print $5, $NF }'
}
kvtml "$work/big.kvtml" 2000000 ""
measure "2,000,000-entry kvtml (--dry-run)" "$deck" words --dry-run "$work/big.kvtml" "$work/out-kvtml"
kvtml "$work/over.kvtml" 2000000 ' id="{}" lang="en-GB-oxendict"'
measure "kvtml over the 256 MiB bound" "$deck" words --dry-run "$work/over.kvtml" "$work/out-over"
