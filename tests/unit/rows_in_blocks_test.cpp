// Rows read in one go share their memory, and each keeps its own values through edits, deletions, sorts, reads and
// the rows taken out and brought back.

#include <algorithm>

#include "app/columns.h"
#include "module/host/base_controls.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

constexpr int stored_rows = 300;

// Texts that lie within a cell, beside it, and far beyond what rows share: a row's number, then up to 399 letters.
std::string text_of(int k) {
    std::string letters;
    while (letters.size() < 400) letters += "ab";
    return std::to_string(k) + "-" + letters.substr(0, static_cast<std::size_t>(k * 7 % 400));
}

class RowsInBlocks : public AtADesk {
protected:
    RowsInBlocks() {
        desk.sql(
            "create table t (k integer, v text); with recursive n(i) as (select 1 union all select i + 1 from n "
            "where i < " +
            std::to_string(stored_rows) +
            ") insert into t select i, i || '-' || substr(replace(hex(zeroblob(400)), '00', 'ab'), 1, i * 7 % "
            "400) from n");
        rows.retrieve();
    }

    // Each row's number, where its text is the one that belongs to it, or the edited one.
    std::vector<int> numbers(bool edited) const {
        std::vector<int> all;
        for (int row = 1; row <= rows.rowcount(); ++row) {
            const int k = static_cast<int>(*rows.get(row, "k").integer());
            const std::string text = rows.get(row, "v").text();
            if (edited && k == 10) {
                EXPECT_EQ(text, "edited") << "row " << row;
            } else {
                EXPECT_EQ(text, k == 1000 ? "new " + text_of(999) : text_of(k)) << "row " << row;
            }
            all.push_back(k);
        }
        return all;
    }

    static std::vector<int> ascending(int last) {
        std::vector<int> all;
        for (int k = 1; k <= last; ++k) all.push_back(k);
        return all;
    }

    Window window{desk.host().desktop(), "window", {}};
    d_dw_ancestor rows{
        window, desk.host(), "rows",
        Definition{.columns = {columns::integer("k", ""), columns::text("v", "")}, .from = "t", .order_by = "k"}};
};

TEST_F(RowsInBlocks, KeepEachRowsValuesThroughEveryChange) {
    EXPECT_EQ(numbers(false), ascending(stored_rows));

    rows.set(10, rows.column_number("v"), "edited");
    rows.deleterow(5);
    const RowRef fresh = rows.insertrow();
    fresh.set("k", 1000);
    fresh.set("v", "new " + text_of(999));
    rows.sort({{.column = "k", .descending = true}});
    std::vector<int> expected = ascending(stored_rows);
    std::erase(expected, 5);
    expected.push_back(1000);
    std::ranges::reverse(expected);
    EXPECT_EQ(numbers(true), expected);
    // Row 1 holds the new row, and the others count down from 300 with 5 left out.
    EXPECT_EQ(rows.stored(stored_rows - 8, "v").text(), text_of(10));

    rows.revert_all();
    EXPECT_EQ(numbers(false), ascending(stored_rows));

    // The rows taken out outlive those that the store reads and forgets meanwhile, and so do their stored values.
    rows.set(10, rows.column_number("v"), "edited");
    const Value copied = rows.get(stored_rows, "v");
    DataStore::Taken taken = rows.take_rows();
    desk.sql("delete from t where k > 100");
    rows.retrieve();
    EXPECT_EQ(numbers(false), ascending(100));
    rows.restore_taken(std::move(taken));
    EXPECT_EQ(numbers(true), ascending(stored_rows));
    rows.revert_row(10);
    EXPECT_EQ(numbers(false), ascending(stored_rows));

    rows.reset();
    EXPECT_EQ(copied.text(), text_of(stored_rows));
}

}  // namespace
}  // namespace stockbook::test
