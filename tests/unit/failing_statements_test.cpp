// Every statement of every unit of work fails in turn, its COMMIT too. STOCKBOOK_DATABASE names the database.

#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

// A pooled product in both depots, a batch in one, and a pooled product that is in neither.
constexpr const char* stock = R"(
insert into Tproduct (product_id, name, aboutprice, bprice, price, valid_day) values
    ('P1', '螺丝', '0', '8', '9', null), ('P2', '垫片', '0', '1', '2', null), ('B1', '胶水', '1', '5', '6', 30);
insert into Tbatch_stock (depot_id, batchno, product_id, qty, price, validday_date) values
    ('01', '000000000000', 'P1', '20', '7', null), ('02', '000000000000', 'P1', '4', '6', null),
    ('01', '202401010001', 'B1', '5', '4', '2024-06-01 00:00:00');
)";

// set_the_scene() empties these tables and stored() compares them, so a table added here gets
// both. Names ending in "_product" must be line tables whose second column is a made-up key, for
// stored() drops that column.
const std::vector<std::string> books{"Tbatch_stock",   "Tdepot",  "Tcounter",        "Tinput",
                                     "Tinput_product", "Toutput", "Toutput_product", "Tmove",
                                     "Tmove_product",  "Tcheck",  "Tcheck_product"};

struct Case {
    std::string name;
    // Leaves the window on top in which `button` does the work.
    std::function<void(Desk&, Hands&)> prepare;
    std::string button;
};

// Fills a new document of one kind with three lines, P1, B1 and P2, each with quantity 2. The kind
// is part of the window's name: "move" opens w_move_input.
void enter(Desk& desk, Hands& hands, const std::string& kind) {
    desk.open("w_" + kind + "_input");
    if (kind == "move") desk.type("dw_master", 1, "ddepot_id", "02");
    // Answers a picker with its first row, whichever of the two lists it has. It stays installed
    // after this function returns, so it also serves the codes typed later in correct(); it uses
    // only the desk and the hands, which outlive it.
    desk.in_dialog = [&](Window& picker) {
        hands.click_row(desk.control(picker.find_control("dw_1") ? "dw_1" : "dw_list"), 1, false);
        desk.click("cb_ok");
    };
    // The new window already has its first line, so a row is added only from the second product
    // on. The number goes up in the last use of the line, after both cells are typed.
    for (int line = 1; const auto* product : {"P1", "B1", "P2"}) {
        if (line > 1) hands.add_row(desk.control("dw_detail"));
        desk.type("dw_detail", line, "product_id", product);
        desk.type("dw_detail", line++, kind == "check" ? "realqty" : "qty", "2");
    }
}

void enter_and_view(Desk& desk, Hands& hands, const std::string& kind, const char* button) {
    enter(desk, hands, kind);
    desk.click(button);
    desk.open("w_" + kind + "_list");
    desk.query_all("cb_query");
    desk.click("cb_modify");
}

// A line is deleted, one changed and one added.
void correct(Desk& desk, Hands& hands, const std::string& kind) {
    enter_and_view(desk, hands, kind, "cb_save");
    const char* qty = kind == "check" ? "realqty" : "qty";
    hands.delete_row(desk.control("dw_product"), 1);
    desk.type("dw_product", 1, qty, "3");
    hands.add_row(desk.control("dw_product"));
    desk.type("dw_product", 3, "product_id", "P1");
    desk.type("dw_product", 3, qty, "4");
}

void choose_depot(Desk& desk, const char* window) {
    desk.open(window);
    desk.type("dw_1", 1, "depot_id", "01");
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const std::string kind : {"input", "output", "move", "check"}) {
        // The kind is captured by value, since the cases are run long after this loop variable is
        // gone.
        const auto entered = [kind](Desk& desk, Hands& hands) { enter(desk, hands, kind); };
        const auto corrected = [kind](Desk& desk, Hands& hands) { correct(desk, hands, kind); };
        const auto audited = [kind](Desk& desk, Hands& hands) { enter_and_view(desk, hands, kind, "cb_check"); };
        all.push_back({kind + "_save_new", entered, "cb_save"});
        all.push_back({kind + "_audit_new", entered, "cb_check"});
        all.push_back({kind + "_save_corrected", corrected, "cb_save"});
        all.push_back({kind + "_audit_corrected", corrected, "cb_check"});
        if (kind == "check") continue;
        all.push_back({kind + "_delete_unaudited", corrected, "cb_delete"});
        all.push_back({kind + "_delete_audited", audited, "cb_delete"});
        all.push_back({kind + "_cancel_audit", audited, "cb_red"});
    }
    all.push_back({"start", [](Desk& desk, Hands&) { choose_depot(desk, "w_check_start"); }, "cb_start"});
    all.push_back({"end",
                   [](Desk& desk, Hands& hands) {
                       // Ending a count comes after a whole one: it is started for depot 01, and a
                       // sheet is entered and audited before the closing window is opened.
                       choose_depot(desk, "w_check_start");
                       desk.click("cb_start");
                       enter(desk, hands, "check");
                       desk.click("cb_check");
                       choose_depot(desk, "w_check_end");
                   },
                   "cb_end"});
    return all;
}

class FailingStatements : public testing::TestWithParam<Case> {
protected:
    // Runs before every attempt, not just once per test: a named database keeps its rows between
    // tests, and each successful press stores work. Emptying Tsqlerrlog lets the test expect
    // exactly one message per failure.
    void set_the_scene() {
        desk.close_all();
        std::string clear = "delete from Tproduct; delete from Toperlog; delete from Tsqlerrlog;";
        for (const std::string& table : books) clear += "delete from " + table + ";";
        desk.sql("begin;" + clear + "insert into Tdepot (depot_id) values ('01'), ('02');" + stock + "commit");
        desk.host().globals().gb_allow_nill = true;
        GetParam().prepare(desk, *hands);
    }

    // Returns the number of statements up to the COMMIT.
    int press(int failing_statement) {
        // Counts from 1, so a failing_statement of 0 never matches and nothing fails. If press(0)
        // returns 6, the sixth statement was the COMMIT, and press(6) makes that one fail.
        int count = 0;
        bool committed = false;
        desk.station().before_statement = [&](std::string_view sql) {
            if (committed) return;
            committed = sql == "commit";
            // The numbers match only once, so whatever runs after the failure, such as the writing
            // of the error log, goes through.
            if (++count == failing_statement) throw DatabaseError("made to fail: " + std::string(sql));
        };
        desk.said.clear();
        desk.click(GetParam().button);
        // The hook refers to this function's local variables, so it must be gone before the
        // return.
        desk.station().before_statement = {};
        return count;
    }

    // Without the keys that the database makes up, which are the second column of the line tables.
    Texts stored() {
        Texts rows = desk.sql("select module, action, ref_id, amt from Toperlog");
        for (const std::string& table : books) {
            desk.host().sqlca().select("select * from " + table, {}, [&](Record& row) {
                if (table.ends_with("_product")) row.erase(row.begin() + 1);
                rows.push_back(table + ": " + row_text(row));
            });
        }
        // The selects name no order, so the rows are sorted; the table's name in front keeps equal
        // rows of different tables apart.
        std::ranges::sort(rows);
        return rows;
    }

    bool last_said(std::string_view word) {
        return !desk.said.empty() && desk.said.back().find(word) != std::string::npos;
    }

    // Declared before the desk, which is built on it and must be destroyed first.
    std::unique_ptr<Hands> hands = make_plain_hands();
    Desk desk{*hands, named_database()};
};

TEST_P(FailingStatements, AreReportedStoreNothingAndCanBeTriedAgain) {
    set_the_scene();
    const Texts before = stored();
    // The undisturbed press gives both the number of statements to fail in turn and the state that
    // each later retry has to reach.
    const int statements = press(0);
    ASSERT_TRUE(last_said("成功"));
    const Texts after = stored();
    ASSERT_NE(after, before);
    ASSERT_GE(statements, 4);

    for (int failing = 1; failing <= statements; ++failing) {
        set_the_scene();
        press(failing);
        const Texts logged = desk.sql("select message from Tsqlerrlog");
        ASSERT_EQ(logged.size(), 1U) << "statement " << failing;
        SCOPED_TRACE(logged.front());
        ASSERT_TRUE(last_said("失败"));
        ASSERT_EQ(stored(), before);

        // The scene is not set again here: the retry uses the windows and entries that the failed
        // press left, and must store the same as an undisturbed one.
        press(0);
        ASSERT_TRUE(last_said("成功"));
        ASSERT_EQ(stored(), after);
    }
}

// The COMMIT goes and its answer never comes. Here it was never made, so the next press, once it has found that out,
// stores the work.
TEST_P(FailingStatements, ThatGoUnansweredAtTheCommitAreToldAsNotKnown) {
    set_the_scene();
    const Texts before = stored();
    const auto lose_the_commit = [this] {
        desk.station().before_statement = [this](std::string_view sql) {
            if (sql != "commit") return;
            // Only one COMMIT is lost: the hook is taken out before the throw, so the statements
            // of the next press run undisturbed.
            desk.station().before_statement = {};
            // A transaction that has long been decided, and a witness that no transaction left.
            throw CommitInDoubt("无法连接数据库服务器：server closed the connection unexpectedly",
                                {"3", "00000000-0000-0000-0000-000000000000"});
        };
    };
    lose_the_commit();
    desk.said.clear();
    desk.click(GetParam().button);
    EXPECT_TRUE(last_said("不知道这次操作是否已经生效")) << testing::PrintToString(desk.said);
    EXPECT_FALSE(last_said("失败"));
    ASSERT_EQ(stored(), before);

    press(0);
    ASSERT_TRUE(last_said("成功"));
    EXPECT_NE(stored(), before);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EachButton, FailingStatements, testing::ValuesIn(cases()),
                         [](const auto& each) { return each.param.name; });

}  // namespace
}  // namespace stockbook::test
