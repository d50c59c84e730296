// An exception that no handler expects, memory that runs out above all, is reported; its work has been rolled back,
// every window stays open, and pressing again does the work.

#include <new>

#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

struct Action {
    std::string name;
    // Leaves the window on top in which `button` does the work.
    std::function<void(Desk&)> prepare;
    std::string button;
    std::string success;
    // The receipt's status and the stock after the work.
    Texts after;
};

struct Escaping {
    std::string name;
    std::function<void()> raise;
    std::string report;
};

void PrintTo(const Action& action, std::ostream* out) {
    *out << action.name;
}

void PrintTo(const Escaping& escaping, std::ostream* out) {
    *out << escaping.name;
}

void enter_receipt(Desk& desk) {
    desk.sql("insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '螺丝', '0', '8')");
    desk.open("w_input_list");
    desk.open("w_input_input");
    desk.type("dw_detail", 1, "product_id", "P1");
    desk.type("dw_detail", 1, "qty", "2");
}

void view_audited_receipt(Desk& desk) {
    enter_receipt(desk);
    desk.click("cb_check");
    desk.close_all();
    desk.open("w_input_list");
    desk.query_all("cb_query");
    desk.click("cb_modify");
}

const Action audit{"audit", enter_receipt, "cb_check", "保存成功!", {"1", "2"}};
const Action cancel{"cancel_audit", view_audited_receipt, "cb_red", "取消审核成功！", {"0", "0"}};
const Action deletion{"delete", view_audited_receipt, "cb_delete", "保存成功!", {"0"}};

const Escaping memory{"memory", [] { throw std::bad_alloc(); }, "内存不足，操作没有完成。"};
const Escaping other{"other", [] { throw std::out_of_range("position 7"); }, "程序出错，操作没有完成：position 7"};

class EscapingException : public AtADesk, public testing::WithParamInterface<std::tuple<Action, Escaping>> {
protected:
    Texts stored() { return desk.sql("select stat_flag from Tinput union all select qty from Tbatch_stock"); }
};

TEST_P(EscapingException, IsReportedAtEachStatementAndItsWorkRolledBack) {
    const auto& [action, escaping_of_kind] = GetParam();
    // Captured below, which not every compiler allows of a structured binding.
    const Escaping& escaping = escaping_of_kind;
    action.prepare(desk);
    const Texts before = stored();
    const std::size_t windows = desk.host().desktop().windows().size();
    const std::string top = desk.top().name();

    int failing = 1;
    for (;; ++failing) {
        SCOPED_TRACE("statement " + std::to_string(failing));
        int count = 0;
        bool committed = false;
        desk.station().before_statement = [&](std::string_view sql) {
            if (committed) return;
            committed = sql == "commit";
            if (++count == failing) escaping.raise();
        };
        desk.said.clear();
        desk.click(action.button);
        desk.station().before_statement = {};
        if (count < failing) break;

        ASSERT_FALSE(desk.said.empty());
        ASSERT_EQ(desk.said.back(), escaping.report);
        ASSERT_EQ(stored(), before);
        ASSERT_EQ(desk.host().desktop().windows().size(), windows);
        ASSERT_EQ(desk.top().name(), top);
    }
    EXPECT_GE(failing, 8);
    ASSERT_FALSE(desk.said.empty());
    EXPECT_EQ(desk.said.back(), action.success);
    EXPECT_EQ(stored(), action.after);
}

INSTANTIATE_TEST_SUITE_P(OfEachKind, EscapingException,
                         testing::Combine(testing::Values(audit, cancel, deletion), testing::Values(memory, other)),
                         [](const auto& each) {
                             return std::get<0>(each.param).name + "_" + std::get<1>(each.param).name;
                         });

// A look-up that ends unexpectedly ends the gesture with it, rather than taking its product for one that is missing.
TEST_F(AtADesk, EndsATypedCodeWhoseLookUpEndsWithIt) {
    desk.sql("insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '螺丝', '0', '8')");
    desk.open("w_input_input");
    desk.station().before_statement = [](std::string_view sql) {
        if (sql.find("from Tproduct") != std::string_view::npos) throw std::bad_alloc();
    };
    desk.type("dw_detail", 1, "product_id", "P1");
    desk.station().before_statement = {};
    EXPECT_EQ(desk.said, Texts{"内存不足，操作没有完成。"});
}

// The same for the import's look-up of all its products at once.
TEST_F(AtADesk, EndsAnImportWhoseLookUpEndsWithIt) {
    desk.sql("insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '螺丝', '0', '8')");
    desk.open("w_input_input");
    desk.file = "workbooks/opening.xls";
    desk.station().before_statement = [](std::string_view sql) {
        if (sql.find("Tproduct") != std::string_view::npos) throw std::bad_alloc();
    };
    desk.click("cb_input");
    desk.station().before_statement = {};
    EXPECT_EQ(desk.said, Texts{"内存不足，操作没有完成。"});
}

}  // namespace
}  // namespace stockbook::test
