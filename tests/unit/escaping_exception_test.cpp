// An exception that no handler expects, memory that runs out above all, is reported; its work has been rolled back,
// every window stays open, and pressing again does the work.

#include <new>

#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class EscapingException : public AtADesk {
protected:
    // Has each statement of a receipt's audit, up to its COMMIT, throw in turn.
    void audit_throwing_at_each_statement(const std::function<void()>& raise, const std::string& report) {
        desk.sql("insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '螺丝', '0', '8')");
        desk.open("w_input_list");
        desk.open("w_input_input");
        desk.type("dw_detail", 1, "product_id", "P1");
        desk.type("dw_detail", 1, "qty", "2");

        int failing = 1;
        for (;; ++failing) {
            SCOPED_TRACE("statement " + std::to_string(failing));
            int count = 0;
            bool committed = false;
            desk.station().before_statement = [&](std::string_view sql) {
                if (committed) return;
                committed = sql == "commit";
                if (++count == failing) raise();
            };
            desk.said.clear();
            desk.click("cb_check");
            desk.station().before_statement = {};
            if (count < failing) break;

            ASSERT_EQ(desk.said, Texts{report});
            ASSERT_EQ(desk.sql("select count(*) from Tinput union all select count(*) from Tbatch_stock"),
                      (Texts{"0", "0"}));
            ASSERT_EQ(desk.host().desktop().windows().size(), 2U);
            ASSERT_EQ(desk.top().name(), "w_input_input");
        }
        EXPECT_GE(failing, 8);
        EXPECT_EQ(desk.said, Texts{"保存成功!"});
        EXPECT_EQ(desk.sql("select stat_flag from Tinput union all select qty from Tbatch_stock"), (Texts{"1", "2"}));
    }
};

TEST_F(EscapingException, OfMemoryIsReportedAndItsWorkRolledBack) {
    audit_throwing_at_each_statement([] { throw std::bad_alloc(); }, "内存不足，操作没有完成。");
}

TEST_F(EscapingException, OfAnyOtherKindIsReportedWithItsText) {
    audit_throwing_at_each_statement([] { throw std::out_of_range("position 7"); },
                                     "程序出错，操作没有完成：position 7");
}

}  // namespace
}  // namespace stockbook::test
