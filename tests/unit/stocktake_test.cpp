// The batch picker's hidden quantity box, and the report's lines that are not rows.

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
        desk.sql(
            "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values ('01', 'x1', 'B1', '5', '1'), "
            "('01', 'x2', 'B1', '12', '1'), ('01', 'x3', 'B1', '3', '1'), ('01', '0', 'P1', '0.1', '1'), "
            "('01', '0', 'P2', '0.2', '1')");
    }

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
    desk.in_dialog = [this](Window& picker) {
        const RowRef box = desk.control("dw_2").current();
        box.set("qty", Decimal(21));
        desk.click("cb_ok");
        EXPECT_EQ(desk.said, Texts{"库存数量不足！"});
        ASSERT_TRUE(picker.is_open());

        DataWidget& batches = desk.control("dw_1");
        EXPECT_EQ(batches.selected_rows().size(), 3U);
        hands->click_row(batches, 1, false);
        desk.control("dw_2").ue_key(Arrow::up);
        desk.control("dw_2").ue_key(Arrow::down);
        EXPECT_EQ(batches.getrow(), 2);
        box.set("qty", Decimal(9));
        desk.click("cb_ok");
    };
    desk.type("dw_detail", 1, "product_id", "B1");
    EXPECT_EQ(Desk::show(desk.control("dw_detail"), {"batchno", "accountqty"}), (Texts{"x1|5", "x2|4"}));
}

TEST_F(Counting, TheReportHasASubtotalForEachGroupAndATotal) {
    desk.open("w_check_print");
    desk.query_all("cb_query");
    EXPECT_EQ(printed_lines(), (Texts{"P2|0.2", " 小计|0.2", "P1|0.1", "a 小计|0.1", "B1|5", "B1|12", "B1|3",
                                      "b 小计|20", "合计|20.3"}));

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
        desk.host().save_report_format("d_check_print",
                                       std::string(sound).replace(sound.find(part), part.size(), damaged));
        desk.open("w_check_print");
        EXPECT_NE(desk.status(), "");
        desk.query_all("cb_query");
        EXPECT_EQ(printed_lines().at(3), "a 小计|0.1");
        desk.close_all();
    }
}

}  // namespace
}  // namespace stockbook::test
