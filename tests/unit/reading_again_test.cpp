// Rows read again take what the database holds now, whichever rows have changed there or here.

#include "app/columns.h"
#include "module/host/base_controls.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class ReadingAgain : public AtADesk {
protected:
    // The first reading happens here, so each test's own `retrieve` meets a store that already
    // holds three rows.
    ReadingAgain() {
        desk.sql("create table t (k, v); insert into t values (1, 'a'), (2, 'b'), (3, 'c')");
        rows.retrieve();
    }

    Texts shown() const { return Desk::show(rows, {"k", "v"}); }

    Window window{desk.host().desktop(), "window", {}};
    d_dw_ancestor rows{
        window, desk.host(), "rows",
        Definition{.columns = {columns::text("k", ""), columns::text("v", "")}, .from = "t", .order_by = "k"}};
};

TEST_F(ReadingAgain, TakesWhatTheDatabaseHoldsNow) {
    // The order matters, as each change meets the table that the one before left: with 3 deleted
    // and 4 inserted, deleting 1 leaves 2 and 4. `select 1` stands for a reading with nothing
    // changed.
    const std::vector<std::pair<std::string, Texts>> cases{
        {"select 1", {"1|a", "2|b", "3|c"}},           {"update t set v = 'B' where k = 2", {"1|a", "2|B", "3|c"}},
        {"delete from t where k = 3", {"1|a", "2|B"}}, {"insert into t values (4, 'd')", {"1|a", "2|B", "4|d"}},
        {"delete from t where k = 1", {"2|B", "4|d"}}, {"delete from t", {}},
        {"insert into t values (5, 'e')", {"5|e"}},
    };
    for (const auto& [change, expected] : cases) {
        desk.sql(change);
        // Selected beforehand so that the check below can tell that the reading cleared it, even
        // where row 1 comes back the same. The last case starts from an emptied store, which has
        // no row 1.
        if (rows.rowcount() > 0) rows.selectrow(1, true);
        rows.retrieve();
        EXPECT_EQ(shown(), expected) << change;
        if (rows.rowcount() > 0) {
            EXPECT_FALSE(rows.isselected(1)) << change;
        }
        EXPECT_EQ(rows.modifiedcount(), 0) << change;
    }
}

// An edit that was never stored is gone, though the database has not changed.
TEST_F(ReadingAgain, DropsWhatWasNeverStored) {
    // Only the store changes; `t` still holds 'b' for this row.
    rows.row(2).set("v", "edited");
    rows.retrieve();
    EXPECT_EQ(shown(), (Texts{"1|a", "2|b", "3|c"}));
    EXPECT_EQ(rows.modifiedcount(), 0);
}

}  // namespace
}  // namespace stockbook::test
