// The batch picker's hidden quantity box, the report's lines that are not rows, and the stock that an audit posts
// after its questions.

#include <functional>
#include <utility>

#include "module/host/d_dw_report.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class Counting : public AtADesk {
protected:
    Counting() {
        desk.sql(
            "insert into Tproduct (product_id, name, aboutprice, lname, sname) values ('B1', '胶水', '1', '化工', "
            "'b'), "
            "('P1', '螺丝', '0', '五金', 'a'), ('P2', '垫片', '0', '五金', null)");
        // B1's three batches hold 5 + 12 + 3 = 20, which is the limit the picker test goes one
        // beyond. The 0.1 and 0.2 of P1 and P2 must add up to exactly 0.3 when they share a group.
        desk.sql(
            "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values ('01', 'x1', 'B1', '5', '1'), "
            "('01', 'x2', 'B1', '12', '1'), ('01', 'x3', 'B1', '3', '1'), ('01', '0', 'P1', '0.1', '1'), "
            "('01', '0', 'P2', '0.2', '1')");
    }

    // Reduces each report line to its first and seventh cells, which for a subtotal or total are
    // its label and its quantity. The head widths are set before the pages are asked for.
    Texts printed_lines() {
        auto& report = desk.control<d_dw_report>("dw_1");
        report.of_set_headwidth();
        Texts lines;
        for (const auto& line : report.pages()->lines) lines.push_back(line.cells.front() + "|" + line.cells.at(6));
        return lines;
    }
};

TEST_F(Counting, AQuantityIsSpreadOverTheBatchesFromTheTop) {
    desk.open("w_check_input");
    // Set before the product is typed, because typing B1 is what opens the picker, and this
    // function acts inside it.
    desk.in_dialog = [this](Window& picker) {
        const RowRef box = desk.control("dw_2").current();
        // One more than the 20 in stock: the press is refused with a message, and the picker has
        // to stay open for the steps that follow.
        box.set("qty", Decimal(21));
        desk.click("cb_ok");
        EXPECT_EQ(desk.said, Texts{"库存数量不足！"});
        ASSERT_TRUE(picker.is_open());

        DataWidget& batches = desk.control("dw_1");
        EXPECT_EQ(batches.selected_rows().size(), 3U);
        hands->click_row(batches, 1, false);
        // The arrows go to the quantity box but move the row of the batch list. Up from row 1
        // stays there, so the down that follows ends on row 2.
        desk.control("dw_2").ue_key(Arrow::up);
        desk.control("dw_2").ue_key(Arrow::down);
        EXPECT_EQ(batches.getrow(), 2);
        // Taken from the top, 9 uses up the 5 of x1 and then 4 of the 12 in x2. Nothing is left
        // for x3, so it gets no line.
        box.set("qty", Decimal(9));
        desk.click("cb_ok");
    };
    desk.type("dw_detail", 1, "product_id", "B1");
    EXPECT_EQ(Desk::show(desk.control("dw_detail"), {"batchno", "accountqty"}), (Texts{"x1|5", "x2|4"}));
}

TEST_F(Counting, TheReportHasASubtotalForEachGroupAndATotal) {
    desk.open("w_check_print");
    desk.query_all("cb_query");
    // P2 has a null sname, so its group comes first and its subtotal has nothing before the label.
    EXPECT_EQ(printed_lines(), (Texts{"P2|0.2", " 小计|0.2", "P1|0.1", "a 小计|0.1", "B1|5", "B1|12", "B1|3",
                                      "b 小计|20", "合计|20.3"}));

    // Changing the group column regroups the rows already retrieved, with no second query. P1 and
    // P2 now share 五金, and their subtotal is 0.1 + 0.2 = 0.3.
    desk.type("dw_3", 1, "name", "lname");
    EXPECT_EQ(printed_lines(),
              (Texts{"P1|0.1", "P2|0.2", "五金 小计|0.3", "B1|5", "B1|12", "B1|3", "化工 小计|20", "合计|20.3"}));
}

TEST_F(Counting, ADamagedSavedFormatGivesWayToTheDefault) {
    const std::string sound = desk.host().dataobject("d_check_print").syntax;
    for (const auto& [part, damaged] : {std::pair<std::string, std::string>{"by=(\"sname", "by=(\"1; drop table Tuser"},
                                        {"sname A", "sname up"},
                                        {"+' 小计'", "*2"},
                                        {"columns=", "other="}}) {
        SCOPED_TRACE(damaged);
        // If the part is not found, replace throws std::out_of_range, so a format that no longer
        // contains it fails the test instead of being saved undamaged.
        desk.host().save_report_format("d_check_print",
                                       std::string(sound).replace(sound.find(part), part.size(), damaged));
        desk.open("w_check_print");
        EXPECT_NE(desk.status(), "");
        desk.query_all("cb_query");
        // The fourth line is a's subtotal only when the rows are grouped by sname, as in the
        // default format.
        EXPECT_EQ(printed_lines().at(3), "a 小计|0.1");
        // The next case needs a window that reads its own damaged format on opening.
        desk.close_all();
    }
}

// The figures that the questions were asked beside serve the posting under the lock only while nothing in the
// database has changed, by this workstation or by another: a count of 18 against the book's 20 @ 8 leaves P1 at 18 @ 8,
// and one against a row that became 19 meanwhile is refused, and rolls back what the work wrote.
TEST(CountAfterQuestions, IsPostedAgainstTheStockAsItIsUnderTheLock) {
    struct Case {
        const char* meanwhile;
        Texts said;
        Texts stock;
        bool reads_under_lock;
    };
    const Texts refused{"P2 产品在库存中不存在，是否继续？",
                        "P1 产品帐存数量与当前实际库存数量不相同！请检查所选仓库及是否重复盘点！", "更新库存失败！"};
    // The stock tells whose change survives. This workstation's 19 is part of the failed work and
    // is rolled back to 20, while the other's 19 was committed and stays. With nobody interfering,
    // P1 falls to 18 at 8 and P2 enters with 3 at its bprice of 2.
    for (const Case& each : {
             Case{"nobody", {"P2 产品在库存中不存在，是否继续？", "保存成功!"}, {"P1|18|8", "P2|3|2"}, false},
             Case{"this workstation", refused, {"P1|20|8"}, true},
             Case{"another workstation", refused, {"P1|19|8"}, true},
         }) {
        SCOPED_TRACE(each.meanwhile);
        const auto hands = make_plain_hands();
        Desk desk(*hands);
        desk.sql(
            "insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '螺丝', '0', '9'), "
            "('P2', '垫圈', '0', '2')");
        desk.sql(
            "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values "
            "('01', '000000000000', 'P1', '20', '8')");
        desk.open("w_check_input");
        desk.type("dw_detail", 1, "product_id", "P2");
        desk.type("dw_detail", 1, "realqty", "3");
        desk.control("dw_detail").insertrow();
        desk.type("dw_detail", 2, "product_id", "P1");
        desk.type("dw_detail", 2, "realqty", "18");

        const auto other_hands = make_plain_hands();
        Desk other(*other_hands, desk.host().sqlca().connection().description());
        const std::string change = "update Tbatch_stock set qty = '19' where product_id = 'P1'";
        bool locked = false;
        int stock_reads = 0;
        bool began = false;
        desk.station().before_statement = [&](std::string_view sql) {
            if (sql == "begin" && !locked) {
                // The hook runs before the statement it is given, so this change is committed
                // before the desk's own begin takes effect.
                locked = true;
                // Committed between the questions and the lock.
                if (std::string_view(each.meanwhile) == "another workstation") other.sql(change);
            } else if (locked && !std::exchange(began, true)) {
                // Not yet committed, by the work that is about to post.
                if (std::string_view(each.meanwhile) == "this workstation") desk.host().sqlca().execute(change);
            } else if (locked && sql.starts_with("select") && sql.find("Tbatch_stock") != std::string_view::npos) {
                ++stock_reads;
            }
        };
        // Drops what was said while the lines were typed, leaving only the messages of the audit
        // to compare.
        desk.said.clear();
        desk.click("cb_check");
        // The hook refers to locals that are destroyed before the desk, and the query of
        // Tbatch_stock below must not run through it.
        desk.station().before_statement = {};
        EXPECT_EQ(desk.said, each.said);
        EXPECT_EQ(stock_reads > 0, each.reads_under_lock);
        EXPECT_EQ(desk.sql("select product_id, qty, price from Tbatch_stock order by product_id"), each.stock);
    }
}

}  // namespace
}  // namespace stockbook::test
