// A code typed while the database cannot be reached is not told as missing: the clerk reads that the database cannot
// be reached, her typing stays in the cell, and committing it again once the database is back takes it.

#include "platform/gestures.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class UnreachableLookUp : public AtADesk {
protected:
    UnreachableLookUp() {
        desk.sql("insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '螺丝', '0', '8')");
        desk.sql("update Tdepot set check_flag = 'y' where depot_id = '02'");
    }

    // Types the text while each select of `table` finds the server gone, and then commits it again with the server
    // back.
    void type_while_unreachable(std::string_view dw, std::string_view column, const std::string& text,
                                const std::string& table) {
        desk.station().before_statement = [table](std::string_view sql) {
            if (sql.starts_with("select") && sql.find(table) != std::string_view::npos)
                throw DatabaseUnavailable("无法连接数据库服务器：server closed the connection unexpectedly");
        };
        desk.said.clear();
        desk.type(dw, 1, column, text);
        desk.station().before_statement = {};
    }

    DataWidget& control(std::string_view name) { return desk.control(name); }
};

TEST_F(UnreachableLookUp, KeepsTheTypedCode) {
    desk.open("w_input_input");
    struct Case {
        std::string dw, column, text, table, stored_before;
    };
    for (const auto& [dw, column, text, table, stored_before] : std::vector<Case>{
             {"dw_detail", "product_id", "P1", "Tproduct", ""}, {"dw_master", "depot_id", "02", "Tdepot", "01"}}) {
        SCOPED_TRACE(column);
        type_while_unreachable(dw, column, text, table);
        EXPECT_EQ(desk.said, Texts{"无法连接数据库，请检查数据库连接后再试一次！"});
        EXPECT_EQ(desk.status(), "无法连接数据库服务器：server closed the connection unexpectedly");
        EXPECT_EQ(control(dw).typed_text(), text);
        EXPECT_TRUE(control(dw).last_edit_refused());
        EXPECT_EQ(control(dw).get(1, column).text(), stored_before);
    }

    // Enter commits what stands typed: the depot is being counted, and the product is taken.
    gesture::enter(control("dw_master"));
    EXPECT_EQ(control("dw_master").get(1, "depot_id"), "01");
    EXPECT_NE(desk.status().find("正在盘点"), std::string::npos);
    desk.type("dw_detail", 1, "product_id", "P1");
    EXPECT_EQ(control("dw_detail").get(1, "name"), "螺丝");
}

// Inside a unit of work no box shows: the action fails, and says why after the ROLLBACK.
TEST_F(UnreachableLookUp, FailsTheActionUnderALock) {
    desk.open("w_input_input");
    desk.type("dw_detail", 1, "product_id", "P1");
    bool locked = false;
    desk.station().before_statement = [&locked](std::string_view sql) {
        locked = locked || sql == "begin";
        if (locked && sql.find("check_flag from Tdepot") != std::string_view::npos)
            throw DatabaseUnavailable("无法连接数据库服务器：server closed the connection unexpectedly");
    };
    desk.click("cb_check");
    desk.station().before_statement = {};
    EXPECT_EQ(desk.said, Texts{"更新库存失败！"});
    EXPECT_EQ(desk.sql("select count(*) from Tinput"), Texts{"0"});
}

}  // namespace
}  // namespace stockbook::test
