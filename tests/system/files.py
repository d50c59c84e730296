"""Exports and PDFs, as other programs read them."""

import datetime
import os
import pathlib
import subprocess
import tempfile
import unittest

import openpyxl
from openpyxl.utils.escape import unescape

STOCK = """
sql insert into Tproduct (product_id, name, sname) values ('007', '=1+1', '甲'), ('P2', '<r>&</r>', '甲')
sql with recursive n (i) as (select 100 union all select i + 1 from n where i < 199) \
insert into Tproduct (product_id, name, sname) select 'Q' || i, '螺丝', '紧固件' from n
sql insert into Tbatch_stock (depot_id, batchno, product_id, qty) \
select '01', '000000000000', product_id, '1.1' from Tproduct
"""

QUERY = """
click cb_query
> opened w_condition2
click cb_ok
> closed w_condition2
"""

ISSUE = """
sql insert into Toutput (output_id, stat_flag, depot_id, outputdate, amt) values ('KO1', '0', '01', '2024-02-03 04:05:06', '25')
sql insert into Toutput_product (output_id, serial_no, product_id, name, qty, price, cprice) \
values ('KO1', 1, 'P1', '螺丝', '2', '12.5', '7.77')
"""


# Texts as other programs may have stored them, for SQLite keeps any bytes, and what an export must give back.
TEXTS = [
    ("cast(X'EFBFBF' as text)", "\ufffd"),  # U+FFFF
    ("cast(X'EFBFBE' as text)", "\ufffd"),  # U+FFFE
    ("cast(X'EDA080' as text)", "\ufffd" * 3),  # a lone surrogate, as CESU-8 stores it
    ("cast(X'41FF42C0AF' as text)", "A\ufffdB\ufffd\ufffd"),  # a stray byte, an overlong slash
    ("cast(X'410042' as text)", "A\ufffdB"),  # U+0000
    ("'_x0041_'", "_x0041_"),
    ("'_x000B_' || char(11)", "_x000B_\x0b"),
    ("' 甲 '", " 甲 "),
    ("'<r>甲</r>'", "<r>甲</r>"),
    ("'𠀀' || char(13) || '&<'", "𠀀\r&<"),
]


class Files(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))

    def replay(self, script):
        subprocess.run([os.environ["STOCKBOOK_REPLAY"], "--widgets", "-"], input=script, text=True, cwd=self.folder,
                       env=os.environ | {"QT_QPA_PLATFORM": "offscreen"}, check=True)

    def cells(self, name):
        return list(openpyxl.load_workbook(self.folder / name).active.iter_rows())

    def texts(self, name, key, text):
        """The texts of a column by the key of their row, as a spreadsheet program shows them.

        The library writes inline strings, whose escapes ("_x000B_") openpyxl leaves as they stand."""
        headings, *rows = self.cells(name)
        place = {heading.value: number for number, heading in enumerate(headings)}
        return {row[place[key]].value: unescape(row[place[text]].value) for row in rows}

    def pages(self, name):
        text = subprocess.check_output(["pdftotext", "-layout", self.folder / name, "-"], text=True)
        return ["".join(page.split()) for page in text.split("\f")[:-1]]

    def test_the_report_exports_texts_as_texts_and_numbers_as_numbers(self):
        self.replay(STOCK + "open w_check_print" + QUERY + "click cb_2\n> file? 导出\nfile sheet.xlsx\n"
                    "click cb_2\n> file? 导出\nfile no/such/folder.xlsx\n> 提示: 导出失败！\n")
        headings, first, second, *rest = self.cells("sheet.xlsx")
        self.assertEqual([cell.value for cell in headings[:2] + headings[5:]], ["产品代码", "产品名称", "批次", "帐存数量", "实存数量"])
        self.assertEqual([(cell.value, cell.data_type) for cell in first[:2] + first[5:7]],
                         [("007", "s"), ("=1+1", "s"), ("000000000000", "s"), (1.1, "n")])
        self.assertEqual(second[1].value, "<r>&</r>")
        self.assertEqual(len(rest), 100)

    def test_exports_hold_what_xml_can_and_give_back_every_other_text_exactly(self):
        codes = [f"T{number}" for number in range(len(TEXTS))]
        products = ", ".join(f"('{code}', {text})" for code, (text, _) in zip(codes, TEXTS))
        lines = ", ".join(f"('KO1', {row}, '{code}', {text})" for row, (code, (text, _)) in enumerate(zip(codes, TEXTS)))
        self.replay(f"sql insert into Tproduct (product_id, name) values {products}\n"
                    "sql insert into Tbatch_stock (depot_id, batchno, product_id, qty) "
                    "select '01', '000000000000', product_id, '1' from Tproduct\n"
                    "open w_check_print" + QUERY + "click cb_2\n> file? 导出\nfile sheet.xlsx\n"
                    f"sql insert into Toutput (output_id, stat_flag, depot_id) values ('KO1', '0', '01')\n"
                    f"sql insert into Toutput_product (output_id, serial_no, product_id, name) values {lines}\n"
                    "open w_output_list" + QUERY + "click cb_saveas\n> file? 导出\nfile list.xlsx\n")
        expected = {code: text for code, (_, text) in zip(codes, TEXTS)}
        self.assertEqual(self.texts("sheet.xlsx", "产品代码", "产品名称"), expected)
        self.assertEqual(self.texts("list.xlsx", "产品代码", "产品名称"), expected)

    def test_a_list_exports_its_dates_and_its_status_in_words(self):
        self.replay(ISSUE + "open w_output_list" + QUERY + "click cb_saveas\n> file? 导出\nfile list.xlsx\n")
        headings, line = self.cells("list.xlsx")
        row = {heading.value: cell.value for heading, cell in zip(headings, line)}
        self.assertEqual([row[name] for name in ("单号", "状态", "出库日期", "出库单价")],
                         ["KO1", "未审核", datetime.datetime(2024, 2, 3, 4, 5, 6), 12.5])

    def test_each_page_of_the_report_has_headings_and_its_number(self):
        self.replay(STOCK + "open w_check_print" + QUERY +
                    "click cb_9\n> opened w_print_prompt\nclick cb_pdf\n> file? 另存为PDF\nfile sheet.pdf\n")
        pages = self.pages("sheet.pdf")
        self.assertGreater(len(pages), 2)
        for number, page in enumerate(pages, 1):
            for expected in ("盘点准备单", "01主仓库", "实存数量", f"第{number}页共{len(pages)}页"):
                self.assertIn(expected, page)
        self.assertEqual([code for code in range(100, 200) if "".join(pages).count(f"Q{code}") != 1], [])
        self.assertIn("紧固件小计110合计112.2", pages[-1])

    def test_a_document_prints_as_it_is_stored_and_without_its_cost(self):
        self.replay(ISSUE + "open w_output_check\ntype dw_detail 1 qty 3\nclick cb_print\n> 提示? 数据已改变，保存否？\n"
                    "answer no\n> opened w_print\nclick cb_pdf\n> file? 另存为PDF\nfile issue.pdf\n")
        (page,) = self.pages("issue.pdf")
        for expected in ("出库单", "KO1", "1P1螺丝212.5025.00", "合计25.00"):
            self.assertIn(expected, page)
        self.assertNotIn("7.77", page)


if __name__ == "__main__":
    unittest.main()
