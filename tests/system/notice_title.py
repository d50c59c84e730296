"""A short notice is wide enough for its window manager to show its title whole: openbox draws the title 提示 over
it as it does over a wide window."""

import os
import pathlib
import re
import subprocess
import tempfile
import unittest

from clerk_desktop import ClerkDesktop, wait_for
from display import PATIENCE, VirtualDisplay, pixels
from notice_killed import WAITING_RECEIPT

PROGRAM = os.environ["STOCKBOOK_PROGRAM"]
REPLAY = os.environ["STOCKBOOK_REPLAY"]


class NoticeTitle(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.database = str(self.folder / "stock.db")
        subprocess.run([REPLAY, "--database", self.database, "-"], input=WAITING_RECEIPT, text=True, check=True,
                       capture_output=True)
        self.display = VirtualDisplay(self)
        self.desktop = ClerkDesktop(self, self.display)

    def start(self, command, **options):
        process = subprocess.Popen(command, env=os.environ | self.desktop.program_environment(), **options)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        return process

    def title_bar(self, window):
        """The pixels of the window's title bar, column by column."""
        extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=self.display.environment(),
                                 capture_output=True, text=True, timeout=PATIENCE).stdout
        left, right, top, _ = map(int, re.search(r"= (\d+), (\d+), (\d+), (\d+)", extents).groups())
        shown = subprocess.run(["xwininfo", "-id", window], env=self.display.environment(), capture_output=True,
                               text=True, timeout=PATIENCE).stdout
        x, y, width = (int(re.search(rf"{name}: *(-?\d+)", shown)[1])
                       for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width"))
        return list(zip(*pixels(self.display, x - left, y - top, width + left + right, top)))

    def name(self, window, title):
        """Gives the window a title in the property that openbox shows."""
        property = ["-id", window, "-f", "_NET_WM_NAME", "8u"]
        xprop = lambda *words: subprocess.run(["xprop", *property, *words], env=self.display.environment(),
                                              capture_output=True, text=True, check=True, timeout=PATIENCE).stdout
        xprop("-set", "_NET_WM_NAME", title)
        wait_for("the title is set", lambda: xprop("_NET_WM_NAME").strip().endswith(f'"{title}"'))

    def steady_title(self, window, unlike=None):
        """The title drawn over a wide window, once two looks in a row find it the same, and unlike another."""
        looks = [None]

        def steady():
            looks.append(title_drawn(self.title_bar(window)))
            return looks[-1] if looks[-1] and looks[-1] == looks[-2] and looks[-1] != unlike else None
        return wait_for("openbox draws the title", steady)

    def test_a_short_notice_shows_its_title_whole(self):
        self.start([PROGRAM, "--database", self.database], cwd=self.folder)
        # The main window, which is wide, is given the notice's title for a while, to see how openbox draws it whole
        # over an active window. Openbox paints a title bar a moment after it is told of a change.
        main = self.display.window("Stockbook")
        self.display.xdotool("windowactivate", "--sync", main)
        before = self.steady_title(main)
        self.name(main, "提示")
        whole = self.steady_title(main, unlike=before)
        self.assertGreater(len(whole), 10)
        self.name(main, "Stockbook")

        self.desktop.keys("Stockbook", "Tab space")
        self.desktop.keys("入库单审核", "alt+g")
        notice = self.display.window("提示")
        self.display.xdotool("windowactivate", "--sync", notice)
        wait_for("openbox draws the notice's title whole", lambda: shows(self.title_bar(notice), whole))


def shows(columns, part):
    return any(columns[start:start + len(part)] == part for start in range(len(columns) - len(part) + 1))


def title_drawn(columns):
    """The columns of a wide title bar that its centred title is drawn in, between the window manager's buttons."""
    plain = max(set(columns), key=columns.count)
    drawn = [place for place, column in enumerate(columns) if column != plain]
    # The text stands far from the buttons at either end.
    middle = [place for place in drawn if len(columns) / 4 < place < len(columns) * 3 / 4]
    return columns[min(middle):max(middle) + 1] if middle else []


if __name__ == "__main__":
    unittest.main()
