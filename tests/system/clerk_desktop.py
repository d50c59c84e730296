"""A clerk's desktop on a virtual display: a window manager, a session bus, and a pinyin input method that is on."""

import os
import pathlib
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

from display import PATIENCE, VirtualDisplay

# The input method starts with pinyin on in every program, as a Chinese clerk has it.
PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
"""
BEHAVIOUR = """[Behavior]
ActiveByDefault=True
ShareInputState=No
"""
# Shift+Space toggles full-width mode, where the addon for it is enabled.
FULL_WIDTH = """[Hotkey]
0=Shift+space
"""
# Just what typing pinyin needs, and the window of candidates beside the cell.
ADDONS = "xcb,dbus,dbusfrontend,keyboard,pinyin,punctuation,classicui"
CANDIDATES = "Fcitx5 Input Window"


def wait_for(what, condition):
    deadline = time.monotonic() + PATIENCE
    while not (found := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} within {PATIENCE} s")
        time.sleep(0.1)
    return found


class ClerkDesktop:
    """Openbox and fcitx5 on the display, on a session bus of their own, until `stop` or the end of the test. `addons`
    are fcitx5's besides the ones that typing pinyin needs."""

    def __init__(self, test, display, addons=()):
        self.display = display
        self._processes = []
        test.addCleanup(self.stop)
        home = pathlib.Path(test.enterContext(tempfile.TemporaryDirectory()))
        (home / "fcitx5").mkdir()
        (home / "fcitx5" / "profile").write_text(PROFILE)
        (home / "fcitx5" / "config").write_text(BEHAVIOUR)
        (home / "fcitx5" / "conf").mkdir()
        (home / "fcitx5" / "conf" / "fullwidth.conf").write_text(FULL_WIDTH)

        bus = self._start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE)
        self.environment = {"DISPLAY": display.name, "DBUS_SESSION_BUS_ADDRESS": bus.stdout.readline().strip()}
        self._start(["openbox", "--sm-disable"], env=os.environ | self.environment)
        wait_for("openbox manages the screen", lambda: "window id" in self._root_property("_NET_SUPPORTING_WM_CHECK"))
        self._start(["fcitx5", "--disable=all", f"--enable={','.join([ADDONS, *addons])}"],
                    env=os.environ | self.environment | {"XDG_CONFIG_HOME": str(home), "HOME": str(home)})
        wait_for("fcitx5 answers", lambda: self.input_method_state() is not None)

    def _start(self, command, **options):
        # Openbox and fcitx5 say much that is no error.
        options = {"stdout": subprocess.DEVNULL} | options
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True, **options)
        self._processes.append(process)
        return process

    def stop(self):
        while self._processes:
            process = self._processes.pop()
            process.terminate()
            try:
                process.wait(PATIENCE)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            if process.stdout:
                process.stdout.close()

    def _root_property(self, name):
        return subprocess.run(["xprop", "-root", name], env=os.environ | self.environment, capture_output=True,
                              text=True, timeout=PATIENCE).stdout

    def keys(self, title, keys):
        """Presses the keys in the newest window whose title starts so, once the window manager has made it active,
        as a click on it would."""
        window = self.display.window(title)
        self.display.xdotool("windowactivate", "--sync", window)
        # Qt takes the focus a moment after the window has it, and drops the keys that come before.
        time.sleep(1)
        self.display.xdotool("key", "--delay", "100", *keys.split())

    def program_environment(self):
        """What a program needs to type through the input method on this desktop."""
        return self.environment | {"QT_QPA_PLATFORM": "xcb", "QT_IM_MODULE": "fcitx", "XMODIFIERS": "@im=fcitx"}

    def _remote(self, *words):
        return subprocess.run(["fcitx5-remote", *words], env=os.environ | self.environment, capture_output=True,
                              text=True, timeout=PATIENCE)

    def input_method_state(self):
        """0 when no program has the keys, 1 when the keys go by as typed, 2 when pinyin composes; None while
        fcitx5 is not answering."""
        done = self._remote()
        return int(done.stdout) if done.returncode == 0 and done.stdout.strip().isdigit() else None

    def pinyin_comes_on(self, within=5):
        """Turns pinyin on where the keys go, as the clerk does with Ctrl+Space, and tells whether it is on."""
        wait_for("a program has the keys", lambda: self.input_method_state() in (1, 2))
        if self.input_method_state() == 1:
            self._remote("-o")
        deadline = time.monotonic() + within
        while self.input_method_state() != 2:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.1)
        return True

    def candidates(self):
        """Where the window of candidates shows, as x, y, or None while nothing is being composed."""
        shown = self.display.xdotool("search", "--onlyvisible", "--name", CANDIDATES)
        if not shown:
            return None
        words = self.display.xdotool("getwindowgeometry", shown[-1])
        x, y = words[words.index("Position:") + 1].split(",")
        return int(x), int(y)


def start_with_pinyin(test, program, database, folder, addons=(), first_steps=lambda desktop: None, size="1600x1200",
                      scale=None):
    """Starts the program on a clerk's desktop of that size, at that scale, and takes `first_steps` there, until pinyin
    comes on in what they open. Now and then a desktop starts on which pinyin never comes on, whatever the program does
    (here about one in ten), and the clerk logs in again, up to five times. Returns the display and the desktop."""
    for _ in range(5):
        display = VirtualDisplay(test, size)
        desktop = ClerkDesktop(test, display, addons=addons)
        environment = os.environ | desktop.program_environment() | {"HOME": str(folder)}
        if scale:
            environment["QT_SCALE_FACTOR"] = str(scale)
        environment.pop("XDG_CONFIG_HOME", None)
        started = subprocess.Popen([program, "--database", database], cwd=folder, env=environment)
        test.addCleanup(started.wait)
        test.addCleanup(started.send_signal, signal.SIGKILL)
        display.window("Stockbook")
        first_steps(desktop)
        if desktop.pinyin_comes_on():
            return display, desktop
        print("pinyin does not come on: the desktop starts again", file=sys.stderr)
        started.send_signal(signal.SIGKILL)
        started.wait()
        desktop.stop()
        display.stop()
    test.fail("pinyin does not come on")


class AtTheDesk(unittest.TestCase):
    """The program on a clerk's desktop, with pinyin and its full-width mode, on books that the replay steps `BOOKS`
    have written; on a screen of `SIZE` at `SCALE`."""
    BOOKS = ""
    SIZE = "1600x1200"
    SCALE = None

    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.database = self.folder / "stock.db"
        self.replay(self.BOOKS)
        self.display, self.desktop = start_with_pinyin(self, os.environ["STOCKBOOK_PROGRAM"], self.database,
                                                       self.folder, addons=["fullwidth"], size=self.SIZE,
                                                       scale=self.SCALE)

    def replay(self, steps):
        subprocess.run([os.environ["STOCKBOOK_REPLAY"], "--database", self.database, "-"], input=steps, text=True,
                       check=True)

    def open(self, tabs, title):
        """Opens the window of the main window's button that is so many tabs from the first, with pinyin on in it."""
        self.display.step("Stockbook", "Tab " * tabs + "space")
        self.display.window(title)
        self.assertTrue(self.desktop.pinyin_comes_on())

    def type(self, *keys):
        self.display.xdotool("key", "--delay", "100", *keys)

    def books(self, select):
        books = sqlite3.connect(self.database)
        try:
            return books.execute(select).fetchall()
        finally:
            books.close()
