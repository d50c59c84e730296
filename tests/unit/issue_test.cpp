// What an issue window offers its host, and no button of its own calls.

#include "app/columns.h"
#include "module/issue/minimum_price.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

// Drives an open issue window with typed cells and direct calls, then compares its rows, notices
// and cursor with expected texts. Products and one batch are stored before the window opens, and
// both tests start from that stock. One test runs the price check under several settings on the
// same two lines; the other feeds the header rows picked from order tables made for the test and
// reads back lines and total.
class IssueWindow : public AtADesk {
protected:
    IssueWindow() {
        // P1's prices all differ from each other and from its batch's 10, so a limit taken from
        // the wrong column shows. The quote in B'1 tries ids that must be escaped or bound in SQL.
        desk.sql(
            "insert into Tproduct (product_id, name, unit, aboutprice, bprice, price, sprice) values "
            "('P1', '螺丝', '个', '0', '8', '12', '11.5'), ('B''1', '胶水', '瓶', '0', '0', '30', null)");
        desk.sql(
            "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values ('01', '000000000000', 'P1', "
            "'5', '10')");
        desk.open("w_output_input");
    }

    d_dw_ancestor& lines() { return desk.control<d_dw_ancestor>("dw_detail"); }
};

TEST_F(IssueWindow, MinimumPriceFollowsTheSetting) {
    desk.type("dw_detail", 1, "product_id", "B'1");
    desk.type("dw_detail", 1, "price", "40");
    hands->add_row(lines());
    desk.type("dw_detail", 2, "product_id", "P1");
    desk.host().globals().gf_price_rate = Decimal::parse("0.1");
    // A decoy: rule 2 still refuses 11.49 against the product's stored 11.5, so the limit does not
    // come from this cell.
    lines().row(2).set("sprice", Decimal(1));

    struct Case {
        std::string rule;
        std::string price;
        Texts notices;
    };
    // Rule 1 adds the rate to the batch price: 10 * 1.1 = 11, so 11 passes and 10.99 does not.
    // Rules 0 and 7 set no limit, and an empty price passes.
    for (const auto& [rule, price, notices] : std::vector<Case>{{"0", "1", {}},
                                                                {"7", "1", {}},
                                                                {"1", "11", {}},
                                                                {"1", "10.99", {"产品 P1 价格不能小于11.00"}},
                                                                {"1", "", {}},
                                                                {"2", "11.5", {}},
                                                                {"2", "11.49", {"产品 P1 价格不能小于11.50"}}}) {
        SCOPED_TRACE("rule " + rule + ", price " + price);
        desk.host().globals().gs_price_manager = rule;
        desk.type("dw_detail", 2, "price", price);
        desk.type("dw_detail", 1, "qty", "1");
        desk.said.clear();

        EXPECT_EQ(of_check_price(desk.host(), lines()), notices.empty());
        EXPECT_EQ(desk.said, notices);
        EXPECT_EQ(lines().getrow(), notices.empty() ? 1 : 2);
    }
    // Holds only because the last case is refused; a passing one would leave the cursor in qty.
    EXPECT_EQ(lines().getcolumn(), lines().definition().column_index("price"));
}

TEST_F(IssueWindow, OrdersAreCopiedOnceEach) {
    using namespace columns;
    desk.sql("insert into Tvendor (vendor_id, name) values ('V1', '甲公司')");
    // What is left to issue is qty less iqty: 10 - 4 = 6 for P1. O3's null iqty makes its quantity
    // null.
    desk.sql(
        "create table orders (iorder_id, vendor_id); insert into orders values ('O1', 'V1'), ('O2', 'V1'), ('O3', "
        "'V9');"
        "create table ordered (iorder_id, product_id, qty, iqty, price); insert into ordered values "
        "('O1', 'P1', 10, 4, 6), ('O1', 'B''1', 2, 0, 25), ('O2', 'P1', 1, 0, 1), ('O3', 'GONE', 3, null, 2)");
    Window picker(desk.host().desktop(), "picker", {});
    d_dw_ancestor orders(picker, desk.host(), "orders",
                         Definition{.columns = {text("iorder_id", ""), text("vendor_id", "")}, .from = "orders"});
    // Never retrieved here, so the handler has to fetch the lines itself for the picked orders.
    d_dw_ancestor ordered(picker, desk.host(), "ordered",
                          Definition{.columns = {text("iorder_id", ""), text("product_id", ""), quantity("qty", ""),
                                                 quantity("iqty", ""), money("price", "")},
                                     .from = "ordered",
                                     .where = "iorder_id = ?"});
    orders.retrieve();
    auto& header = desk.control<d_dw_ancestor>("dw_master");
    header.current().set("rebate_amt", Decimal(-6));
    const auto shown_lines = [&] { return Desk::show(lines(), {"product_id", "iorder_id", "name", "qty", "rebate"}); };
    // As a picker's answer comes, so that each window's after-action step follows.
    const auto answer = [&] {
        desk.host().desktop().dispatch(desk.top(), [&] { header.ue_iorderselected(orders, ordered); });
    };

    // The empty first line is used. 6 is 75 % of 8, and a guide price of 0 gives 100. The total is 36 + 50 - 6.
    orders.selectrow(1, true);
    answer();
    EXPECT_EQ(shown_lines(), (Texts{"P1|O1|螺丝|6|75", "B'1|O1|胶水|2|100"}));
    EXPECT_EQ(Desk::show(header, {"vendor_id", "name", "amt"}), Texts{"V1|甲公司|80"});

    // O1 is there already. An unknown product and vendor inherit nothing from those before them.
    orders.selectrow(3, true);
    answer();
    EXPECT_EQ(shown_lines(), (Texts{"P1|O1|螺丝|6|75", "B'1|O1|胶水|2|100", "GONE|O3||NULL|100"}));
    // The line with a null quantity leaves the total empty instead of at the earlier 80.
    EXPECT_EQ(Desk::show(header, {"vendor_id", "name", "amt"}), Texts{"V9||80"});
}

}  // namespace
}  // namespace stockbook::test
