"""Window titles read alike in both their properties, whatever locale the environment names.

Taskbars, older window managers and accessibility tools read `WM_NAME`, which the C library encodes by its locale;
newer window managers read `_NET_WM_NAME`, which is UTF-8 always. The program is Chinese whatever the machine's locale:
one of plain ASCII, or one that the machine lacks, as well as the C.UTF-8 that is its only one.
"""

import os
import pathlib
import re
import signal
import subprocess
import tempfile
import time
import unittest

from display import PATIENCE, VirtualDisplay
from held_file import WAITING_RECEIPT

PROGRAM = os.environ["STOCKBOOK_PROGRAM"]
REPLAY = os.environ["STOCKBOOK_REPLAY"]

ONLY_C_UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
# The machine has no zh_CN.UTF-8, so the C library falls back to C for it.
LOCALES = [ONLY_C_UTF8, {"LANG": "C"}, {"LANG": "POSIX"}, {"LANG": "zh_CN.UTF-8"}]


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
        self.assertNotIn("zh_CN.utf8", subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout)
        for locale in LOCALES:
            with self.subTest(locale):
                self.walk_to_the_print_dialog(locale)

    def walk_to_the_print_dialog(self, locale):
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith("LC_") and name not in ("LANG", "LANGUAGE")}
        environment |= locale | {"DISPLAY": self.display.name, "HOME": str(self.folder), "QT_QPA_PLATFORM": "xcb"}
        environment.pop("XDG_CONFIG_HOME", None)
        program = subprocess.Popen([PROGRAM, "--database", self.database], cwd=self.folder, env=environment)
        try:
            # The audit of receipts, its print preview, and Qt's own print dialog over it, whose title is Qt's word.
            self.display.step("Stockbook", "Tab space")
            self.display.step("入库单审核", "alt+p")
            self.display.step("打印", "alt+p")
            titles = [(self.title(window, "_NET_WM_NAME"), self.title(window, "WM_NAME"))
                      for window, _ in self.display.windows()]
            self.assertEqual([utf8 for utf8, _ in titles],
                             ["Stockbook", "入库单审核(添加明细请按鼠标右键或F2)", "打印", "打印"])
            for utf8, legacy in titles:
                self.assertEqual(legacy, utf8)
        finally:
            program.send_signal(signal.SIGKILL)
            program.wait()
        # Its windows go with its connection to the display, before the next program starts.
        deadline = time.monotonic() + PATIENCE
        while self.display.windows():
            self.assertLess(time.monotonic(), deadline, self.display.windows())
            time.sleep(0.1)


if __name__ == "__main__":
    unittest.main()
