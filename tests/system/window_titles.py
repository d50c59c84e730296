"""Window titles read alike in both their properties on a machine whose only locale is C.UTF-8.

Taskbars, older window managers and accessibility tools read `WM_NAME`, which the C library encodes by its locale;
newer window managers read `_NET_WM_NAME`, which is UTF-8 always. The program is Chinese whatever the machine's locale.
"""

import os
import pathlib
import re
import signal
import subprocess
import tempfile
import unittest

from display import PATIENCE, VirtualDisplay
from held_file import WAITING_RECEIPT

PROGRAM = os.environ["STOCKBOOK_PROGRAM"]
REPLAY = os.environ["STOCKBOOK_REPLAY"]

ONLY_C_UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


class WindowTitles(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.database = self.folder / "stock.db"
        subprocess.run([REPLAY, "--database", self.database, "-"], input=WAITING_RECEIPT, text=True, check=True)
        self.display = VirtualDisplay(self)

    def title(self, window, name):
        """A title property of the window as a program in a UTF-8 locale reads it."""
        shown = subprocess.run(["xprop", "-id", window, name], env=os.environ | ONLY_C_UTF8 | {
            "DISPLAY": self.display.name}, capture_output=True, text=True, check=True, timeout=PATIENCE).stdout
        found = re.fullmatch(rf'{name}\((STRING|COMPOUND_TEXT|UTF8_STRING)\) = "(.*)"\n', shown)
        self.assertIsNotNone(found, shown)
        return found[2]

    def test_every_title_is_the_same_in_both_properties(self):
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith("LC_") and name not in ("LANG", "LANGUAGE")}
        environment |= ONLY_C_UTF8 | {"DISPLAY": self.display.name, "HOME": str(self.folder), "QT_QPA_PLATFORM": "xcb"}
        environment.pop("XDG_CONFIG_HOME", None)
        program = subprocess.Popen([PROGRAM, "--database", self.database], cwd=self.folder, env=environment)
        self.addCleanup(program.wait)
        self.addCleanup(program.send_signal, signal.SIGKILL)

        # The audit of receipts, its print preview, and Qt's own print dialog over it, whose title is Qt's word.
        self.display.step("Stockbook", "Tab space")
        self.display.step("入库单审核", "alt+p")
        self.display.step("打印", "alt+p")
        titles = [(self.title(window, "_NET_WM_NAME"), self.title(window, "WM_NAME"))
                  for window, _ in self.display.windows()]
        self.assertEqual([utf8 for utf8, _ in titles], ["Stockbook", "入库单审核(添加明细请按鼠标右键或F2)", "打印", "打印"])
        for utf8, legacy in titles:
            self.assertEqual(legacy, utf8)


if __name__ == "__main__":
    unittest.main()
