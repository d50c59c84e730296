"""What a clerk composes with pinyin stays in the cell that she typed it in.

A grid has one editor, which moves from cell to cell. An input method that still holds a composition when the editor
moves goes on composing in the next cell, and the next Enter commits the letters there.
"""

import os
import pathlib
import sqlite3
import subprocess
import tempfile
import unittest

from clerk_desktop import start_with_pinyin, wait_for

PROGRAM = os.environ["STOCKBOOK_PROGRAM"]
REPLAY = os.environ["STOCKBOOK_REPLAY"]

# The cells that a test types in are empty, so that typing in them replaces nothing.
PRODUCTS = """
sql insert into Tproduct (product_id, name, unit) values ('A01', '螺丝', '个')
sql insert into Tproduct (product_id, name) values ('P2', '螺母')
"""


class Composition(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.database = self.folder / "stock.db"
        subprocess.run([REPLAY, "--database", self.database, "-"], input=PRODUCTS, text=True, check=True)
        # 产品资料 is the second button from the end.
        self.display, self.desktop = start_with_pinyin(
            self, PROGRAM, self.database, self.folder,
            first_steps=lambda desktop: (desktop.keys("Stockbook", "shift+Tab shift+Tab space"),
                                         desktop.display.window("产品资料")))

    def compose(self, letters):
        """Types pinyin in the cell that has the focus, and returns where its candidates show, just under the text."""
        self.assertTrue(self.desktop.pinyin_comes_on())
        self.display.xdotool("key", "--delay", "100", *letters)
        return wait_for(f"the candidates for {letters}", self.desktop.candidates)

    def cancel_composition(self):
        self.display.xdotool("key", "Escape")
        wait_for("the composition ends", lambda: self.desktop.candidates() is None)

    def to_product_cells(self):
        """Goes to P2's 型号 and returns where A01's 单位 is, a point on the line of its text."""
        # From the search field to A01's code, its 型号, and on to its 单位 and P2's.
        self.desktop.keys("产品资料", "Tab Tab Tab")
        _, first_line = self.compose("a")
        self.cancel_composition()
        self.desktop.keys("产品资料", "Tab Tab Tab Down")
        unit_x, _ = self.compose("a")
        self.cancel_composition()
        self.desktop.keys("产品资料", "shift+Tab shift+Tab shift+Tab")
        return unit_x, first_line

    def products(self):
        """Saves, and reads what the books hold."""
        self.display.step("产品资料", "alt+s")
        books = sqlite3.connect(self.database)
        try:
            return books.execute("select product_id, model, unit from Tproduct order by product_id").fetchall()
        finally:
            books.close()

    def click(self, x, line):
        # Up from the candidates, into the line of text.
        self.display.xdotool("mousemove", str(x + 4), str(line - 6), "click", "1")

    def test_a_click_on_another_product_leaves_the_composition_in_its_own_cell(self):
        unit = self.to_product_cells()
        self.compose("da")
        self.click(*unit)
        wait_for("the candidates go", lambda: self.desktop.candidates() is None)
        # The Enter that would have committed the letters into the cell clicked.
        self.display.xdotool("key", "Return")
        self.assertEqual(self.products(), [("A01", None, "个"), ("P2", "da", None)])

    def test_a_key_that_the_input_method_passes_on_waits_for_the_composition(self):
        self.to_product_cells()
        self.compose("da")
        # F2 would add a product, and the letters would follow into it.
        self.display.xdotool("key", "F2", "Return")
        self.assertEqual(self.products(), [("A01", None, "个"), ("P2", "da", None)])


if __name__ == "__main__":
    unittest.main()
