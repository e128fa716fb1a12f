#!/usr/bin/env python3
"""Writes an Anki package (.apkg, the older schema) of Basic notes for the launcher's tests.

    make_apkg.py OUT DECK:FIRST:COUNT...

Each deck gets COUNT notes numbered from FIRST: the front "card N", the back "answer N"."""
import json
import os
import sqlite3
import sys
import tempfile
import zipfile

TABLES = """
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,
  scm integer not null, ver integer not null, dty integer not null, usn integer not null,
  ls integer not null, conf text not null, models text not null, decks text not null,
  dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,
  mod integer not null, usn integer not null, tags text not null, flds text not null,
  sfld integer not null, csum integer not null, flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,
  ord integer not null, mod integer not null, usn integer not null, type integer not null,
  queue integer not null, due integer not null, ivl integer not null, factor integer not null,
  reps integer not null, lapses integer not null, left integer not null, odue integer not null,
  odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,
  ease integer not null, ivl integer not null, lastIvl integer not null, factor integer not null,
  time integer not null, type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
"""


def main():
    out, specs = sys.argv[1], sys.argv[2:]
    model = {"id": 1, "name": "Basic", "type": 0, "css": "",
             "flds": [{"name": "Front", "ord": 0}, {"name": "Back", "ord": 1}],
             "tmpls": [{"name": "Card 1", "ord": 0, "qfmt": "{{Front}}",
                        "afmt": "{{FrontSide}}<hr id=answer>{{Back}}"}]}
    decks = {"1": {"id": 1, "name": "Default", "dyn": 0}}
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "collection.anki2")
        db = sqlite3.connect(path)
        db.executescript(TABLES)
        card = 1
        for d, spec in enumerate(specs):
            name, first, count = spec.rsplit(":", 2)
            deck = 100 + d
            decks[str(deck)] = {"id": deck, "name": name, "dyn": 0}
            for n in range(int(first), int(first) + int(count)):
                note = 1700000000000 + deck * 100000 + n
                db.execute("INSERT INTO notes VALUES (?, ?, 1, 0, 0, '', ?, '', 0, 0, '')",
                           (note, str(note), f"card {n}\x1fanswer {n}"))
                db.execute("INSERT INTO cards VALUES (?, ?, ?, 0, 0, 0, 0, 0, ?, 0, 0, 0, 0, 0,"
                           " 0, 0, 0, '')", (card, note, deck, card))
                card += 1
        db.execute("INSERT INTO col VALUES (1, 0, 0, 0, 11, 0, 0, 0, '{}', ?, ?, '{}', '{}')",
                   (json.dumps({"1": model}), json.dumps(decks)))
        db.commit()
        db.close()
        with zipfile.ZipFile(out + ".part", "w") as package:
            package.write(path, "collection.anki2")
            package.writestr("media", "{}")
    os.replace(out + ".part", out)


main()
