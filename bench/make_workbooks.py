"""Writes the opening stock that the benchmark imports into the folder given as the argument."""

import sys

import xlwt

for lines in (20000, 60000):
    workbook = xlwt.Workbook()
    sheet = workbook.add_sheet("stock")
    for row in range(1, lines + 1):
        for column, cell in enumerate((f"P{100000 + row}", 3, 7.5)):
            sheet.write(row, column, cell)
    workbook.save(f"{sys.argv[1]}/{lines}.xls")
