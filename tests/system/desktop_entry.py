"""What a clerk types and presses in the document windows on a Chinese desktop, where only the real display shows it.

Pinyin is on, and Shift+Space toggles its full-width mode, in which the keys 1 0 0 1 type "１００１". Esc and the window
manager's close button are the display's own, and so is the calendar that F4 opens.
"""

import re
import subprocess
import time
import unittest

from clerk_desktop import AtTheDesk, wait_for
from display import PATIENCE

# 2002 is costed batch by batch, so a counting line of it opens the batch picker.
PRODUCTS = """
sql insert into Tproduct (product_id, name, aboutprice, bprice) values ('1001', '垫圈', '0', '2'), ('2002', '胶水', '1', '5')
sql insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values ('01', 'A', '2002', '3', '4')
"""
RECEIPT = "入库单录入"
COUNTING_SHEET = "盘点单录入"
PICKER = "选择产品批次"


def x_window_info(display, *words):
    return subprocess.run(["xwininfo", *words], env=display.environment(), capture_output=True, text=True, check=True,
                          timeout=PATIENCE).stdout


def popups(display):
    """The program's menus that show, the calendar among them. Qt names a window without a title after the program,
    and the window manager does not list a menu, so the display's own tree is read."""
    tree = x_window_info(display, "-root", "-children")
    return {window for window in re.findall(r'^\s+(0x[0-9a-f]+) "stockbook": \("stockbook"', tree, re.MULTILINE)
            if "Map State: IsViewable" in x_window_info(display, "-id", window)}


class DesktopEntry(AtTheDesk):
    BOOKS = PRODUCTS

    def save(self, title):
        self.display.step(title, "alt+s")
        wait_for("the save's notice", lambda: self.display.window("提示"))
        self.type("Return")

    def test_a_code_typed_in_full_width_is_the_product_and_is_stored_as_such(self):
        self.open(0, RECEIPT)
        # From the depot through the header's fields to the first line's code.
        self.desktop.keys(RECEIPT, "Return Return Return Return")
        self.type("shift+space", "1", "0", "0", "1", "shift+space", "Return")
        self.save(RECEIPT)
        self.assertEqual(self.books("select product_id, qty, price from Tinput_product"), [("1001", "1", "2")])

    def test_the_calendar_opens_at_the_day_typed_in_words_and_full_width(self):
        self.open(0, RECEIPT)
        # ２０２４年５月８日: 年 is the first of its candidates, and 月 the fourth.
        self.desktop.keys(RECEIPT, "Return")
        self.type("shift+space", "2", "0", "2", "4", "n", "i", "a", "n", "space", "5", "y", "u", "e", "4", "8", "r", "i",
                  "space", "shift+space")
        # F4 waits, as any key does, for what is composed to reach the cell.
        wait_for("the composition ends", lambda: self.desktop.candidates() is None)
        popups = self.popups()
        self.type("F4")
        wait_for("the calendar", lambda: self.popups() - popups)
        # The calendar takes the focus a moment after it shows, and Enter takes its day.
        time.sleep(1)
        self.type("Return")
        wait_for("the calendar goes", lambda: not self.popups() - popups)
        self.type("Return", "Return", "Return", "1", "0", "0", "1", "Return")
        self.save(RECEIPT)
        self.assertEqual(self.books("select inputdate from Tinput"), [("2024-05-08 00:00:00",)])

    def popups(self):
        return popups(self.display)

    def x_window_info(self, *words):
        return x_window_info(self.display, *words)

    def open_batch_picker(self):
        """Opens a counting sheet and types 2002 on its first line, counted as 4."""
        self.open(9, COUNTING_SHEET)
        # From the depot by way of the handler to the first line's code, and on to its count.
        self.desktop.keys(COUNTING_SHEET, "Return Return Return")
        self.type("4", "shift+Tab", "2", "0", "0", "2", "Return")
        self.display.window(PICKER)

    def assert_picker_leaves_the_line_without_a_batch(self):
        wait_for("the picker goes", lambda: not [name for _, name in self.display.windows() if name == PICKER])
        # Enter has gone on to the count. The line needs its production date, which comes after the cost and the
        # product's number.
        self.desktop.keys(COUNTING_SHEET, "Return Return Return 2 0 2 4 0 1 0 1 Return")
        self.save(COUNTING_SHEET)
        self.assertEqual(self.books("select product_id, batchno, accountqty, realqty from Tcheck_product"),
                         [("2002", "1", "0", "4")])

    def test_esc_closes_the_counting_sheets_batch_picker_with_nothing_chosen(self):
        self.open_batch_picker()
        self.desktop.keys(PICKER, "Escape")
        self.assert_picker_leaves_the_line_without_a_batch()

    def test_the_close_button_closes_the_counting_sheets_batch_picker_with_nothing_chosen(self):
        self.open_batch_picker()
        picker = self.display.window(PICKER)
        x, y, width = self.geometry(picker)
        _, right, top, _ = self.frame_extents(picker)
        # The close button is the last in the title bar, which lies in the frame above the window.
        self.display.xdotool("mousemove", str(x + width + right - 12), str(y - top // 2), "click", "1")
        self.assert_picker_leaves_the_line_without_a_batch()

    def geometry(self, window):
        """Where the window's inside begins on the screen, and its width."""
        info = self.x_window_info("-id", window)
        return [int(re.search(rf"{name}: +(-?[0-9]+)", info)[1])
                for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width")]

    def frame_extents(self, window):
        shown = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=self.display.environment(),
                               capture_output=True, text=True, check=True, timeout=PATIENCE).stdout
        return [int(word) for word in shown.split("=")[1].split(",")]


class DenseScreen(AtTheDesk):
    """A screen of 1600 × 1000 pixels at a scale of 1.5, whose logical width of 1066⅔ pixels the popups round."""
    BOOKS = PRODUCTS
    SIZE = "1600x1000"
    SCALE = 1.5

    def test_the_popups_of_the_header_stay_inside_the_screen(self):
        self.display.step("Stockbook", "space")
        self.display.window(RECEIPT)
        # The depot's list and the calendar of 入库日期, the field at the right edge.
        for keys in ("F4", "Return F4"):
            with self.subTest(keys):
                before = popups(self.display)
                self.desktop.keys(RECEIPT, keys)
                shown = wait_for("the popup", lambda: popups(self.display) - before)
                info = x_window_info(self.display, "-id", shown.pop())
                x, y, width, height = [int(re.search(rf"{name}: +(-?[0-9]+)", info)[1]) for name in (
                    "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
                self.assertGreaterEqual(x, 0)
                self.assertGreaterEqual(y, 0)
                self.assertLessEqual(x + width, 1600)
                self.assertLessEqual(y + height, 1000)
                self.display.xdotool("key", "Escape")
                wait_for("the popup goes", lambda: not popups(self.display) - before)


if __name__ == "__main__":
    unittest.main()
