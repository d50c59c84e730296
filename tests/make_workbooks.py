"""Writes the workbooks that the import's tests read into the folder given as the argument."""

import datetime
import pathlib
import struct
import sys

import openpyxl
import xlwt

HEADINGS = ["P1", "数量", "单价"]  # A valid code, to show that row 1 is never read.
FORMULA = xlwt.Formula("0.1+0.2")
DAY = xlwt.easyxf(num_format_str="yyyy-mm-dd")
MOMENT = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm")


def write(path, rows):
    workbook = xlwt.Workbook(encoding="utf-8")
    sheet = workbook.add_sheet("期初")
    for row, cells in enumerate([HEADINGS] + rows):
        for column, cell in enumerate(cells):
            if isinstance(cell, datetime.datetime):
                sheet.write(row, column, cell, MOMENT)
            elif isinstance(cell, datetime.date):
                sheet.write(row, column, cell, DAY)
            elif cell is not None:
                sheet.write(row, column, cell)
    workbook.add_sheet("不读").write(1, 0, "P2")
    workbook.save(path)
    # xlwt calculates nothing, so a formula is given the result that a spreadsheet would have stored with it.
    no_result = struct.pack("<Q", 0xFFFF000000000003)
    path.write_bytes(path.read_bytes().replace(no_result, struct.pack("<d", 0.1 + 0.2)))


def write_shared_text(path):
    """Four megabytes in which every cell of the leftmost three columns shows one text of 32,767 characters."""
    workbook = xlwt.Workbook(encoding="utf-8")
    sheet = workbook.add_sheet("期初")
    text = "长" * 32767
    for row in range(65536):
        for column in range(3):
            sheet.row(row).write(column, text)
    workbook.save(path)


folder = pathlib.Path(sys.argv[1])
folder.mkdir(exist_ok=True)

write(folder / "opening.xls", [["P1", 10, 12.5], ["P2", "3", 0], ["B1", 1.1, None], [None, 5, 5], ["P1", 9, 9]])
write(folder / "unknown_codes.xls", [["P1", 2, 5], ["X1", 1, 1], ["P2", 3, 4], [" P1", 1, 1], ["B1", 1, 1]])
write(folder / "cells.xls", [[1001, FORMULA, 1.1], [6901234567892, "许多", 2], ["P1", 1, "面议"], ["P2", None, -1]])
write(folder / "dates.xls", [["P1", datetime.date(2024, 3, 1), 2], ["1001", 3, datetime.datetime(2024, 3, 1, 9, 30)],
                            [datetime.date(2024, 3, 2), 1, 1]])
# Codes that come again in one column, among a truth and a date that are stored as the same numbers.
write(folder / "repeated_cells.xls", [[1, 1, 1], [True, 1, 1], [1, 1, 1], [datetime.date(2024, 3, 1), 1, 1],
                                      [45352, 1, 1], [datetime.date(2024, 3, 1), 1, 1], [0.1, 1, 1], [0.1, 1, 1],
                                      [1e-7, 1, 1], [1e-7, 1, 1]])
write(folder / "long_code.xls", [["P1", 1, 1], ["P" * 1001, 1, 1]])
write(folder / "headings_only.xls", [])
# Longer than the 5,000 codes that the import looks up at a time: an unknown code opens the second look-up, and a
# code of the first comes again after it.
write(folder / "long_sheet.xls", [[f"P{row}", 1, 1] for row in range(1, 5001)] + [["X1", 1, 1], ["P1", 2, 0]])
write_shared_text(folder / "shared_text.xls")

(folder / "empty.xls").write_bytes(b"")
(folder / "text.xls").write_text("P1,1,1\nP1,1,1\n")
(folder / "damaged.xls").write_bytes((folder / "opening.xls").read_bytes()[:1500])
openpyxl.Workbook().save(folder / "newer_format.xls")
