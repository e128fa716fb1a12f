"""The deck window as a screen reader meets it, through AT-SPI, and played through it.

usage: deck_window_reader.py QUORVALS_PLAY FOLDER

Run inside a D-Bus session with a display: starts quorvals-play without an argument, with the
toolkit's accessibility on, and expects FOLDER (a deck of four pictures, played once) first in
the list of decks. Presses Play through its AT-SPI action and expects the quiz's window on that
folder. With QUORVALS_EXPECT_WAYLAND set, both windows must be drawn through Qt's Wayland
client. Exits 1 with a message on the first failure."""
import os
import sys

import pyatspi

from atspi_support import fail, start, stop, wait_until

play, folder = sys.argv[1], os.path.realpath(sys.argv[2])
start([play])


def window_named(name, roles=("frame",)):
    for app in pyatspi.Registry.getDesktop(0):
        for window in app or []:
            if window is not None and window.name == name and window.getRoleName() in roles:
                return window
    return None


def descendants(node):
    for child in node or []:
        if child is not None:
            yield child
            yield from descendants(child)


def wayland_client(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return "libQt6WaylandClient" in maps.read()


deck_window = wait_until(lambda: window_named("Quorvals", ("frame", "dialog")))
if not deck_window:
    fail("no window \"Quorvals\" in the accessibility tree")
nodes = list(descendants(deck_window))
lists = [n for n in nodes if n.name == "Your decks"]
if not lists or lists[0].getRoleName() not in ("tree table", "tree", "table"):
    fail("no list named \"Your decks\": %s" % [(n.getRoleName(), n.name) for n in nodes])
cells = [n.name for n in descendants(lists[0]) if n.getRoleName() in ("table cell", "tree item")]
first = os.path.basename(folder)
if first not in cells or cells.index(first) > cells.index("Chinese characters (comes with Quorvals)"):
    fail("the folder played is not first among the decks: %s" % cells)
if "4" not in cells:
    fail("the folder's four pictures are not counted: %s" % cells)
buttons = {n.name: n for n in nodes if n.getRoleName() == "push button"}
for name in ("Play", "Open…", "Open Folder…", "New Deck…", "Delete", "Close"):
    if name not in buttons:
        fail("no button named %s: %s" % (name, sorted(buttons)))
if os.environ.get("QUORVALS_EXPECT_WAYLAND") and not wayland_client(deck_window.get_process_id()):
    fail("the deck window is not drawn through Wayland")
print("the deck window reads as a list of decks, the folder played first, and its buttons")

buttons["Play"].queryAction().doAction(0)
quiz = wait_until(lambda: window_named("Chinese Quorvals"))
if not quiz:
    fail("Play did not bring up the quiz")
pid = quiz.get_process_id()
if os.readlink("/proc/%d/cwd" % pid) != folder:
    fail("the quiz plays %s, not the folder" % os.readlink("/proc/%d/cwd" % pid))
if os.environ.get("QUORVALS_EXPECT_WAYLAND") and not wayland_client(pid):
    fail("the quiz is not drawn through Wayland")
print("Play, pressed through the screen reader's action, started the quiz on the folder")
os.kill(pid, 9)
stop()
