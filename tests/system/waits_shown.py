"""While a press waits for another workstation's lock, the screen says so: the busy cursor, and the status line.

The program takes no input during the wait, so what it shows then must already have reached the display. The test
looks at the display alone, as the clerk does: the cursor through XFixes, the status line in the window's pixels.
"""

import ctypes
import os
import pathlib
import sqlite3
import subprocess
import tempfile
import time
import unittest

from Xlib import X, display as xdisplay

from clerk_desktop import ClerkDesktop
from display import PATIENCE, VirtualDisplay
from held_file import WAITING_RECEIPT
from workstation import database_for

PROGRAM = os.environ["STOCKBOOK_PROGRAM"]
REPLAY = os.environ["STOCKBOOK_REPLAY"]

# The glyphs of X's own cursor font. Without a cursor theme, Qt draws its cursors with these.
WATCH, LEFT_POINTER = 150, 68
# The bottom of a window that its status line fills, and how far along it the text runs.
STATUS_LINE = 20, 400
# How a reason why something failed is written: red-brown, where the wait's words are in the usual dark colour.
REDDISH = lambda r, g, b: r > g + 60 and r > b + 60


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong))]


class Screen:
    """What the display shows: the shape of the cursor, and a window's pixels."""

    def __init__(self, name):
        self.x = xdisplay.Display(name)
        self.root = self.x.screen().root
        # python-xlib's XFixes drops the cursor's image; libXfixes hands it over whole.
        self._xlib = ctypes.CDLL("libX11.so.6")
        self._xlib.XOpenDisplay.restype = ctypes.c_void_p
        self._xfixes = ctypes.CDLL("libXfixes.so.3")
        self._xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
        self._xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self._connection = self._xlib.XOpenDisplay(name.encode())
        events, errors = ctypes.c_int(), ctypes.c_int()
        assert self._xfixes.XFixesQueryExtension(ctypes.c_void_p(self._connection), ctypes.byref(events),
                                                 ctypes.byref(errors)), "the display has no XFixes"

    def cursor(self):
        """The shape of the cursor as it shows: which of its pixels are drawn."""
        found = self._xfixes.XFixesGetCursorImage(self._connection)
        image = found.contents
        shape = image.width, image.height, tuple(pixel >> 24 != 0 for pixel in image.pixels[:image.width * image.height])
        self._xlib.XFree(found)
        return shape

    def font_cursor(self, glyph):
        """The shape of a cursor of X's font, shown in a window of the test's own under the pointer."""
        font = self.x.open_font("cursor")
        cursor = font.create_glyph_cursor(font, glyph, glyph + 1, (0, 0, 0), (65535, 65535, 65535))
        window = self.root.create_window(0, 0, 64, 64, 0, X.CopyFromParent, override_redirect=True, cursor=cursor)
        window.map()
        window.warp_pointer(32, 32)
        self.x.sync()
        try:
            deadline = time.monotonic() + PATIENCE
            while self.root.query_pointer().child != window:
                assert time.monotonic() < deadline, "the test's own window never takes the pointer"
                time.sleep(0.05)
            return self.cursor()
        finally:
            window.destroy()
            self.x.sync()

    def status_line(self, window):
        """The pixels of the window's status line, where its text is, as rows of (red, green, blue)."""
        drawn = self.x.create_resource_object("window", int(window))
        geometry = drawn.get_geometry()
        height, width = STATUS_LINE
        data = drawn.get_image(0, geometry.height - height, width, height, X.ZPixmap, 0xffffffff).data
        return tuple((data[at + 2], data[at + 1], data[at]) for at in range(0, len(data), 4))


def dark(pixels):
    return sum(1 for r, g, b in pixels if r + g + b < 200)


class Rival:
    """A second workstation that holds the lock of depot 01 for as long as `with` lasts."""

    def __init__(self, database):
        self.database = database

    def __enter__(self):
        if self.database.startswith("postgresql:"):
            self.psql = subprocess.Popen(["psql", "--no-psqlrc", "--quiet", "--tuples-only", "--no-align", "--set",
                                          "ON_ERROR_STOP=1", self.database],
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            self.psql.stdin.write("begin;\nselect 'held' from Tdepot where depot_id = '01' for update;\n")
            self.psql.stdin.flush()
            assert self.psql.stdout.readline() == "held\n", "the rival cannot lock the depot"
        else:
            self.file = sqlite3.connect(self.database, isolation_level=None)
            self.file.execute("begin immediate")
        return self

    def __exit__(self, *_):
        if self.database.startswith("postgresql:"):
            self.psql.communicate("rollback;\n", timeout=PATIENCE)
        else:
            self.file.execute("rollback")
            self.file.close()


class WaitsShown(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.database = database_for(self)
        subprocess.run([REPLAY, "--database", self.database, "-"], input=WAITING_RECEIPT, text=True, check=True)
        self.display = VirtualDisplay(self)
        self.desktop = ClerkDesktop(self, self.display)
        self.screen = Screen(self.display.name)
        self.busy = self.screen.font_cursor(WATCH)
        self.idle = self.screen.font_cursor(LEFT_POINTER)
        self.assertTrue(self.busy != self.idle, "the font's cursors look alike")

        # Without a cursor theme, so that the cursor's shapes are those of X's font.
        environment = os.environ | self.desktop.environment | {"HOME": str(self.folder), "QT_QPA_PLATFORM": "xcb",
                                                               "XCURSOR_PATH": str(self.folder)}
        program = subprocess.Popen([PROGRAM, "--database", self.database], cwd=self.folder, env=environment)
        self.addCleanup(program.wait)
        self.addCleanup(program.kill)
        self.desktop.keys("Stockbook", "Tab space")
        self.audit = self.display.window("入库单审核")
        # The pointer rests on the audit's status line, where no control gives it a shape of its own.
        self.display.xdotool("windowmove", "--sync", self.audit, "0", "0")
        self.display.xdotool("windowactivate", "--sync", self.audit)
        geometry = dict(word.split("=") for word in self.display.xdotool("getwindowgeometry", "--shell", self.audit))
        self.display.xdotool("mousemove", "--sync", str(int(geometry["X"]) + STATUS_LINE[1] + 100),
                             str(int(geometry["Y"]) + int(geometry["HEIGHT"]) - STATUS_LINE[0] // 2))

    def press_audit_while_held(self):
        """Presses 审核 while a rival holds the depot, and returns the cursor and the status line during the wait,
        which lasts the four seconds that the program waits for a lock."""
        before = self.screen.status_line(self.audit)
        self.assertTrue(self.screen.cursor() == self.idle, "the cursor is busy while the program is idle")
        with Rival(self.database):
            time.sleep(0.5)
            self.desktop.keys("入库单审核", "alt+g")
            pressed = time.monotonic()
            # The press waits in its first statement; the screen has its say within the first seconds of it.
            while (status := self.screen.status_line(self.audit)) == before and time.monotonic() < pressed + 3:
                time.sleep(0.05)
            time.sleep(0.3)
            during = self.screen.cursor(), self.screen.status_line(self.audit)
            self.assertNotIn("提示", [title for _, title in self.display.windows()], "the wait is over too soon")
            # The rival holds on until the press has given up.
            self.display.window("提示")
        self.desktop.keys("提示", "Return")
        deadline = time.monotonic() + PATIENCE
        while "提示" in [title for _, title in self.display.windows()]:
            self.assertLess(time.monotonic(), deadline, "the notice stays")
            time.sleep(0.1)
        return during

    def test_a_wait_for_a_lock_shows_the_busy_cursor_and_says_so_in_place_of_the_last_failure(self):
        empty = self.screen.status_line(self.audit)
        cursor, waiting = self.press_audit_while_held()
        self.assertTrue(cursor == self.busy, "the cursor is not the busy one while the press waits")
        self.assertTrue(waiting != empty, "the status line says nothing while the press waits")
        self.assertGreater(dark(waiting), 20)
        self.assertFalse(any(REDDISH(*pixel) for pixel in waiting))

        # The press has failed: its reason stands in the status line, until the next press waits again.
        time.sleep(0.5)
        failure = self.screen.status_line(self.audit)
        self.assertTrue(any(REDDISH(*pixel) for pixel in failure), "no reason stands in the status line")
        self.assertTrue(self.screen.cursor() == self.idle, "the cursor is busy while the program is idle")
        cursor, waiting_again = self.press_audit_while_held()
        self.assertTrue(cursor == self.busy, "the cursor is not the busy one while the press waits")
        self.assertTrue(waiting_again == waiting, "the last failure stays in the status line while the press waits")


if __name__ == "__main__":
    unittest.main()
