// A store's total stays the sum of its rows whatever the edits, sorts and deletions between two readings of it.

#include "app/columns.h"
#include "module/host/base_controls.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class RunningSum : public AtADesk {
protected:
    RunningSum() {
        for (const char* amount : {"10", "20", "30"}) {
            const RowRef row = rows.insertrow();
            row.set("k", rows.rowcount());
            row.set("amt", Decimal::parse(amount));
        }
    }

    std::string total() { return rows.get(1, "total").text(); }
    void set(int row, const std::string& amount) { rows.row(row).set("amt", Decimal::parse(amount)); }

    Window window{desk.host().desktop(), "window", {}};
    d_dw_ancestor rows{window, desk.host(), "rows",
                       Definition{.columns = {columns::integer("k", ""), columns::money("amt", ""),
                                              columns::money("total", "").summing("amt")}}};
};

TEST_F(RunningSum, FollowsEditsWhateverTheRowsOrderBetween) {
    EXPECT_EQ(total(), "60");
    // Row 1 is then the one of 30, whose share was never taken out: 100 + 20 + 30.
    set(1, "100");
    rows.sort({{"k", true}});
    EXPECT_EQ(total(), "150");
    set(3, "1");
    EXPECT_EQ(total(), "51");
    // 5, 20, 1 sorted as 1, 5, 20; then 1 + 7 + 20.
    set(1, "5");
    rows.sort({{"amt", false}});
    set(2, "7");
    EXPECT_EQ(total(), "28");
    rows.deleterow(1);
    EXPECT_EQ(total(), "27");
}

// 99999999999999999² has 34 digits, so a sum with a quarter in it is rounded. Taking that row out again must not leave
// a sum without the quarter.
TEST_F(RunningSum, IsWorkedOutAfreshWhereTheLastSumWasRounded) {
    set(2, "0.25");
    EXPECT_EQ(total(), "40.25");
    set(1, "9999999999999999800000000000000001");
    EXPECT_EQ(total(), "9999999999999999800000000000000031");
    set(1, "10");
    EXPECT_EQ(total(), "40.25");
}

}  // namespace
}  // namespace stockbook::test
