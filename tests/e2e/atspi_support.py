"""What the screen-reader tests share: the program they read, started with the toolkit's
accessibility on, a failure that stops it, and waiting on what AT-SPI reports."""
import os
import subprocess
import sys

from gi.repository import GLib

process = None  # the program read; stopped on a failure


def start(arguments, **options):
    """Starts the program, its output dropped, with Qt's accessibility bridge on."""
    global process
    process = subprocess.Popen(arguments,
                               env={**os.environ, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options)


def stop():
    if process is not None:
        process.kill()


def fail(message):
    print("FAIL: " + message)
    stop()
    sys.exit(1)


def wait_until(condition, seconds=20):
    """Runs the event loop until condition() gives something or the time is up; what it gave."""
    context = GLib.MainContext.default()
    deadline = GLib.get_monotonic_time() + seconds * 1_000_000
    found = condition()
    while not found and GLib.get_monotonic_time() < deadline:
        context.iteration(False)
        GLib.usleep(10_000)
        found = condition()
    return found
