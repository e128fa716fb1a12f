"""What a screen reader hears of the real window, through AT-SPI.

Run inside a D-Bus session with an X display: starts the quiz in the given folder with the
toolkit's accessibility on, then checks the tree and the notifications it sends as it is played
through AT-SPI actions alone. Exits 1 with a message on the first failure."""
import sys

import pyatspi

from atspi_support import fail, start, stop, wait_until

quorvals, folder = sys.argv[1], sys.argv[2]
heard = []  # the names of notifications as they show


def on_showing(event):
    if event.detail1 == 1 and event.source.getRoleName() == "notification":
        heard.append(event.source.name)


pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
start([quorvals], cwd=folder)


def window():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None:
            for frame in app:
                if frame is not None and frame.name == "Chinese Quorvals":
                    return frame
    return None


if not wait_until(lambda: window() is not None):
    fail("no window \"Chinese Quorvals\" in the accessibility tree")
frame = window()
if frame.getRoleName() != "frame":
    fail("the window's role is %s, not frame" % frame.getRoleName())
children = [frame[i] for i in range(frame.childCount)]
choices = [c for c in children if c.getRoleName() == "push button" and c.name != "Go"]
go = next(c for c in children if c.name == "Go")
images = [c.name for c in children if c.getRoleName() == "image"]
if images != ["Picture to name"]:
    fail("the picture is not one image: %s" % images)
if len(choices) != 4 or any(c.name for c in choices):
    fail("hidden choices carry names: %s" % [c.name for c in choices])
print("hidden choices have no name, the picture is an image")


def showing(c):
    return c.getState().contains(pyatspi.STATE_SHOWING)


# An empty answer is wrong: the four choices come up. The first is wrong three times in four;
# when it is right, the next question is asked, and the same is tried again.
for attempt in range(12):
    del heard[:]
    go.queryAction().doAction(0)
    if not wait_until(lambda: all(showing(c) and c.name for c in choices)):
        fail("the choices did not come up with their names")
    offered = "Wrong answer. Type it again or choose one of: " + ", ".join(c.name for c in choices)
    if not wait_until(lambda: heard) or heard != [offered]:
        fail("the wrong answer was announced as %s, not %s" % (heard, [offered]))
    choices[0].queryAction().doAction(0)
    if not wait_until(lambda: len(heard) > 1):
        fail("a choice was taken and nothing was announced")
    if heard[1:] == ["Wrong choice"]:
        print("a wrong answer was announced with the choices, and a wrong choice")
        break
    if heard[1:] != ["New picture"]:
        fail("a choice was announced as %s" % heard[1:])
else:
    fail("no wrong choice in 12 tries")

# A second wrong answer leaves the right choice alone; taking it brings the next picture.
del heard[:]
go.queryAction().doAction(0)
if not wait_until(lambda: [showing(c) for c in choices].count(True) == 1):
    fail("the choices did not narrow to one")
right = next(c for c in choices if showing(c))
if not right.name or any(c.name for c in choices if c is not right):
    fail("names of the narrowed choices: %s" % [c.name for c in choices])
left = "Wrong again. Type or choose the answer left: " + right.name
if not wait_until(lambda: heard) or heard != [left]:
    fail("the narrowing was announced as %s, not %s" % (heard, [left]))
print("the narrowing was announced with the answer left")
del heard[:]
right.queryAction().doAction(0)
if not wait_until(lambda: heard) or heard != ["New picture"]:
    fail("the next picture was announced as %s" % heard)
print("the next picture was announced")
stop()
