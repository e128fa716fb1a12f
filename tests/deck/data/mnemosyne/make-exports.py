#!/usr/bin/python3
"""Makes mnemosyne-2.cards and mnemosyne-2.txt with Mnemosyne's own library (Debian's mnemosyne
package), as its File > Export writes them: a .cards archive and the tab-separated text.

Mnemosyne runs headless here, with a main widget and a review widget that show nothing, as its
own test suite registers them. Cards of each type it ships that a picture can ask: front to
back, both ways, vocabulary (three fields), one with an image and one with markup.
Usage: make-exports.py OUTPUT_DIR (this folder, to make them anew)
"""
import os
import shutil
import struct
import sys
import tempfile
import zlib

from mnemosyne.libmnemosyne import Mnemosyne
from mnemosyne.libmnemosyne.ui_components.main_widget import MainWidget
from mnemosyne.libmnemosyne.ui_components.review_widget import ReviewWidget


class HeadlessMainWidget(MainWidget):
    def show_error(self, text):
        raise RuntimeError(text)

    def show_question(self, text, option0, option1, option2=""):
        raise RuntimeError(text)

    def show_export_metadata_dialog(self, metadata=None, read_only=False):
        return {"author_name": "Quorvals tests", "card_set_name": "fixture"}


class HeadlessReviewWidget(ReviewWidget):
    def redraw_now(self):
        pass


def png(width, height, rgb):
    """A one-colour PNG, so that the fixture needs no image library."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def main():
    out = os.path.abspath(sys.argv[1])
    data = tempfile.mkdtemp(prefix="mnemosyne-")
    try:
        mnemosyne = Mnemosyne(upload_science_logs=False, interested_in_old_reps=True,
                              asynchronous_database=True)
        mnemosyne.components.insert(0, ("mnemosyne.libmnemosyne.gui_translators."
                                        "no_gui_translator", "NoGuiTranslator"))
        mnemosyne.components.append(("__main__", "HeadlessMainWidget"))
        for mode in ("ScheduledForgottenNew", "NewOnly", "CramAll", "CramRecent"):
            mnemosyne.gui_for_component[mode] = [("__main__", "HeadlessReviewWidget")]
        mnemosyne.initialise(data, automatic_upgrades=False)

        with open(os.path.join(mnemosyne.database().media_dir(), "cone.png"), "wb") as image:
            image.write(png(32, 32, (255, 128, 0)))
        controller = mnemosyne.controller()
        card_type = mnemosyne.component_manager.card_type_with_id.get
        for fields, kind in [
            ({"f": "katze", "b": "cat"}, "1"),
            ({"f": "maus", "b": "mouse"}, "2"),
            ({"f": "pferd", "p_1": "pfeːɐ̯t", "m_1": "horse", "n": "das"}, "3"),
            ({"f": '<img src="cone.png">', "b": "cone"}, "1"),
            ({"f": "<b>Hund</b><br>der", "b": "<i>dog</i>"}, "1"),
        ]:
            controller.create_new_cards(fields, card_type(kind), grade=-1,
                                        tag_names=["animals"], check_for_duplicates=False)
        mnemosyne.database().save()

        for name, extension in [("Mnemosyne2Cards", ".cards"), ("Tsv", ".txt")]:
            exporter = next(f for f in mnemosyne.component_manager.all("file_format")
                            if type(f).__name__ == name)
            exporter.do_export(os.path.join(out, "mnemosyne-2" + extension))
        mnemosyne.finalise()
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
