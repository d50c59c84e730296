"""A virtual display, and a clerk's hands on it."""

import os
import select
import subprocess
import tempfile
import time

from Xlib import X, display as xdisplay

# Seconds within which a window shows or goes.
PATIENCE = 60


class VirtualDisplay:
    def __init__(self, test, size="1600x1200"):
        self.errors = test.enterContext(tempfile.TemporaryFile("w+"))
        read, write = os.pipe()
        # Without -noreset the server starts afresh whenever its last client leaves, and drops any program that is
        # still in its handshake then.
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0", f"{size}x24",
                                        "-nolisten", "tcp"], pass_fds=[write], stdout=self.errors, stderr=self.errors)
        os.close(write)
        test.addCleanup(self.stop)
        with os.fdopen(read) as number:
            if not select.select([number], [], [], PATIENCE)[0]:
                raise AssertionError(f"Xvfb names no display: {self.said()}")
            self.name = ":" + number.readline().strip()
        if self.name == ":":
            raise AssertionError(f"Xvfb does not start: {self.said()}")
        # A display is there once a client has been served on it.
        deadline = time.monotonic() + PATIENCE
        while subprocess.run(["xdotool", "getdisplaygeometry"], env=self.environment(), capture_output=True,
                             timeout=PATIENCE).returncode != 0:
            if time.monotonic() > deadline:
                raise AssertionError(f"display {self.name} takes no connection: {self.said()}")
            time.sleep(0.1)

    def said(self):
        """What the server has printed, and how it ended, if it has."""
        self.errors.seek(0)
        ended = "" if self.server.poll() is None else f"(ended with status {self.server.returncode}) "
        return ended + self.errors.read()

    def stop(self):
        if self.server.poll() is None:
            self.server.terminate()
            self.server.wait()

    def environment(self):
        return os.environ | {"DISPLAY": self.name}

    def xdotool(self, *words):
        return subprocess.run(["xdotool", *words], env=self.environment(), capture_output=True, text=True,
                              timeout=PATIENCE).stdout.split()

    def windows(self):
        """Each window that shows, by its title, from the oldest to the newest."""
        shown = self.xdotool("search", "--onlyvisible", "--name", ".")
        return [(window, subprocess.run(["xdotool", "getwindowname", window], env=self.environment(),
                                        capture_output=True, text=True, timeout=PATIENCE).stdout.strip())
                for window in shown]

    def window(self, title):
        """The newest window whose title starts so."""
        deadline = time.monotonic() + PATIENCE
        while not (found := [window for window, name in self.windows() if name.startswith(title)]):
            if time.monotonic() > deadline:
                raise AssertionError(f"no window {title} shows, only {self.windows()}. Xvfb: {self.said()}")
            time.sleep(0.1)
        return found[-1]

    def keys(self, title, keys):
        window = self.window(title)
        # The server tells the window of its focus before it sends the keys, and Qt takes both in that order.
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--delay", "100", *keys.split())

    def step(self, title, keys):
        """Presses the keys in that window, and waits for a window to open or close."""
        before = self.windows()
        self.keys(title, keys)
        deadline = time.monotonic() + PATIENCE
        while self.windows() == before:
            if time.monotonic() > deadline:
                raise AssertionError(f"{keys} in {title} opens and closes nothing: {before}. Xvfb: {self.said()}")
            time.sleep(0.1)


def pixels(display, x, y, width, height):
    """What the screen shows in that rectangle, window frames included: rows of (red, green, blue)."""
    connection = xdisplay.Display(display.name)
    try:
        data = connection.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
    finally:
        connection.close()
    # The virtual display keeps 24 bits of colour in 32, blue first.
    at = [[4 * (row * width + column) for column in range(width)] for row in range(height)]
    return [[(data[place + 2], data[place + 1], data[place]) for place in line] for line in at]
