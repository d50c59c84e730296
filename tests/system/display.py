"""A virtual display, and a clerk's hands on it."""

import os
import subprocess
import time

# Seconds within which a window shows or goes.
PATIENCE = 60


class VirtualDisplay:
    def __init__(self, test):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1200x24",
                                        "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            self.name = ":" + number.readline().strip()
        test.addCleanup(self.stop)

    def stop(self):
        if self.server.returncode is None:
            self.server.terminate()
            self.server.wait()

    def xdotool(self, *words):
        return subprocess.run(["xdotool", *words], env=os.environ | {"DISPLAY": self.name}, capture_output=True,
                              text=True, timeout=PATIENCE).stdout.split()

    def windows(self):
        """Each window that shows, by its title, from the oldest to the newest."""
        shown = self.xdotool("search", "--onlyvisible", "--name", ".")
        return [(window, subprocess.run(["xdotool", "getwindowname", window], env=os.environ | {"DISPLAY": self.name},
                                        capture_output=True, text=True, timeout=PATIENCE).stdout.strip())
                for window in shown]

    def window(self, title):
        """The newest window whose title starts so."""
        deadline = time.monotonic() + PATIENCE
        while not (found := [window for window, name in self.windows() if name.startswith(title)]):
            if time.monotonic() > deadline:
                raise AssertionError(f"no window {title} shows, only {self.windows()}")
            time.sleep(0.1)
        return found[-1]

    def keys(self, title, keys):
        window = self.window(title)
        self.xdotool("windowfocus", "--sync", window)
        # Qt takes the focus a moment after the window has it, and drops the keys that come before.
        time.sleep(1)
        self.xdotool("key", "--delay", "100", *keys.split())

    def step(self, title, keys):
        """Presses the keys in that window, and waits for a window to open or close."""
        before = self.windows()
        self.keys(title, keys)
        deadline = time.monotonic() + PATIENCE
        while self.windows() == before:
            if time.monotonic() > deadline:
                raise AssertionError(f"{keys} in {title} opens and closes nothing: {before}")
            time.sleep(0.1)
