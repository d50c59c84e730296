// A sheet finds each cell in the reader's text where the cells lie one after another, each ended by a NUL.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/workbook.h"

namespace stockbook::test {
namespace {

using namespace std::string_literals;
using Rows = std::vector<std::vector<std::string>>;

Rows rows_of(const Worksheet& sheet, std::size_t columns) {
    Rows rows(sheet.size());
    for (std::size_t row = 0; row < sheet.size(); ++row) {
        for (std::size_t column = 0; column < columns; ++column) rows[row].emplace_back(sheet.cell(row, column));
    }
    return rows;
}

TEST(Worksheet, FindsEachCellInItsRowAndColumn) {
    const struct {
        std::string cells;
        Rows rows;
    } cases[] = {
        {"", {}},
        {"P1\0"s
         "3\0"s
         "7.5\0"s
         "P2\0"s
         "10\0"s
         "0\0"s,
         {{"P1", "3", "7.5"}, {"P2", "10", "0"}}},
        // Empty cells, the first and the last among them.
        {"\0"s
         "1\0"s
         "\0"s
         "\0"s
         "\0"s
         "x\0"s,
         {{"", "1", ""}, {"", "", "x"}}},
        // A last row that falls short, and a last cell without its NUL.
        {"a\0"s
         "b\0"s
         "c\0"s
         "d\0"s,
         {{"a", "b", "c"}, {"d", "", ""}}},
        {"a\0"s
         "b\0"s
         "cd"s,
         {{"a", "b", "cd"}}},
        {"数量\0"s
         "单价\0"s
         "螺丝\0"s,
         {{"数量", "单价", "螺丝"}}},
    };
    for (const auto& [cells, rows] : cases) {
        EXPECT_EQ(rows_of(Worksheet(cells, 3), 3), rows);
    }
}

TEST(Worksheet, RefusesACellLongerThanAnImportTakes) {
    const std::string longest(1'000, 'P');
    EXPECT_EQ(Worksheet("1\0"s + longest + "\0"s, 2).cell(0, 1), longest);
    EXPECT_THROW(Worksheet("1\0"s + longest + "P\0"s, 2), WorkbookError);
}

}  // namespace
}  // namespace stockbook::test
