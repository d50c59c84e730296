"""What a clerk does by the keys alone in the document windows and their dialogs, with pinyin on.

Once a button has done its work, the keys go on where they were before it was pressed.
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

PRODUCTS = """
sql insert into Tproduct (product_id, name, aboutprice, bprice, price, sprice) values ('1001', '垫圈', '0', '2', '3', '3')
sql insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values ('01', 'A', '1001', '50', '2')
"""
NOTICE = "提示"


class KeysOfAClerk(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.database = self.folder / "stock.db"
        subprocess.run([REPLAY, "--database", self.database, "-"], input=PRODUCTS, text=True, check=True)
        self.display, self.desktop = start_with_pinyin(self, PROGRAM, self.database, self.folder, addons=["fullwidth"])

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

    def shows(self, title):
        return [window for window, name in self.display.windows() if name.startswith(title)]

    def answer_notice(self, title, keys):
        """Presses the keys in the window, and Enter on the notice that they bring."""
        self.display.step(title, keys)
        wait_for("the notice", lambda: self.shows(NOTICE))
        self.type("Return")
        wait_for("the notice goes", lambda: not self.shows(NOTICE))

    def test_after_a_save_the_keys_go_on_in_the_cell(self):
        for tabs, title, table in ((0, "入库单录入", "Tinput_product"), (3, "出库单录入", "Toutput_product")):
            with self.subTest(title):
                self.open(tabs, title)
                # From the depot through the header's fields to the first line's code, and on to its quantity.
                self.desktop.keys(title, "Return Return Return Return 1 0 0 1 Return 3")
                self.answer_notice(title, "alt+s")
                # The quantity is still being edited: the 5 replaces the 3, and the next Alt+S stores it.
                self.type("5")
                self.answer_notice(title, "alt+s")
                self.assertEqual(self.books(f"select product_id, qty from {table}"), [("1001", "5")])
                self.display.step(title, "alt+x")


if __name__ == "__main__":
    unittest.main()
