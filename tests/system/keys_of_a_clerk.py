"""What a clerk does by the keys alone in the document windows and their dialogs, with pinyin on.

Once a button has done its work, the keys go on where they were before it was pressed. A dialog's figure fields take
figures, also in full width, and never the letter of an Alt key; and every button has a key.
"""

import unittest

from clerk_desktop import AtTheDesk, wait_for

PRODUCTS = """
sql insert into Tproduct (product_id, name, aboutprice, bprice, price, sprice) values ('1001', '垫圈', '0', '2', '3', '3')
sql insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values ('01', 'A', '1001', '50', '2')
"""
NOTICE = "提示"
PACKS = "按包装单位录入"


class KeysOfAClerk(AtTheDesk):
    BOOKS = PRODUCTS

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

    def to_the_pack_dialog(self):
        self.open(0, "入库单录入")
        # A quantity of 0 opens the dialog, with the focus on 件数.
        self.desktop.keys("入库单录入", "Return Return Return Return 1 0 0 1 Return 0 Return")
        self.display.window(PACKS)

    def test_the_pack_dialog_takes_figures_in_full_width_and_no_letter_of_an_alt_key(self):
        self.to_the_pack_dialog()
        # ３ packs in full width, with Alt+X and Alt+Z between, then 12 in a pack: 36.
        self.type("shift+space", "3", "shift+space", "alt+x", "alt+z", "Tab", "1", "2", "Tab")
        self.display.step(PACKS, "alt+o")
        self.answer_notice("入库单录入", "alt+s")
        self.assertEqual(self.books("select qty from Tinput_product"), [("36",)])

    def test_the_pack_dialog_refuses_a_field_that_holds_no_figure(self):
        self.to_the_pack_dialog()
        self.type("minus")
        self.answer_notice(PACKS, "alt+o")
        # The dialog stays, and goes on with a figure.
        self.type("2", "Tab", "1", "2", "Tab")
        self.display.step(PACKS, "alt+o")
        self.answer_notice("入库单录入", "alt+s")
        self.assertEqual(self.books("select qty from Tinput_product"), [("24",)])

    def test_the_counting_sheet_print_window_closes_by_alt_x(self):
        self.display.step("Stockbook", "Tab " * 13 + "space")
        self.display.window("盘点准备单打印")
        self.display.step("盘点准备单打印", "alt+x")
        self.assertEqual(self.shows("盘点准备单打印"), [])

    def test_the_audit_window_pages_by_ctrl_and_the_page_keys(self):
        self.replay("""
sql insert into Tinput (input_id, stat_flag, depot_id) values ('KI202403010001', '0', '01')
sql insert into Tinput_product (input_id, serial_no, product_id, qty, price) values ('KI202403010001', 1, '1001', '1', '2')
""")
        self.display.step("Stockbook", "Tab space")
        self.display.window("入库单审核")
        # On the only receipt each way says that there is no other.
        for keys in ("ctrl+Next", "ctrl+Prior"):
            self.answer_notice("入库单审核", keys)


if __name__ == "__main__":
    unittest.main()
