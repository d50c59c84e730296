// What the server refuses, as the clerk reads it in the status line and the SQL error log keeps it, on the PostgreSQL
// database that STOCKBOOK_DATABASE names for a role that may create others. Each fault is a real one: another session
// holding the depot, a role's time limit or connection limit, a password changed, a backend ended by the
// administrator.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "platform/postgres/explanation.h"
#include "platform/postgres/postgres.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

constexpr std::string_view as_admin = "postgresql://admin@";

// The admin's desk prepares the faults and reads the log, while the clerk's desk logs in under a
// role of its own, so that a limit, a password or an ended backend strikes the clerk alone. What
// holds the depot connects as admin and is not struck either.
class ServerRefusals : public testing::Test {
protected:
    void SetUp() override {
        if (!database || !database->starts_with(as_admin)) GTEST_SKIP() << "needs STOCKBOOK_DATABASE";
        admin.emplace(*hands, database);
        // The grant reaches only tables that exist when it runs. The product may be left from an
        // earlier test on the same database, hence the conflict clause; the role has no such
        // clause and needs a new name each time.
        admin->sql("create role " + role +
                   " login password 'secret'; grant select, insert, update, delete on all "
                   "tables in schema public to " +
                   role +
                   "; insert into Tproduct (product_id, name, aboutprice, "
                   "bprice) values ('P1', '螺丝', '0', '8') on conflict do nothing");
    }

    void TearDown() override {
        // TearDown also runs after a skip, when there is no admin.
        if (admin) admin->sql("select pg_terminate_backend(pid) from pg_stat_activity where usename = '" + role + "'");
    }

    std::string clerk_url(std::string_view password = "secret") const {
        return "postgresql://" + role + ":" + std::string(password) + "@" + database->substr(as_admin.size());
    }

    // A clerk with a stored receipt of the product on screen.
    std::unique_ptr<Desk> clerk_with_a_receipt() {
        // The desk logs in here, so a setting of the role that the session should start with has
        // to be altered before this call.
        auto clerk = std::make_unique<Desk>(*hands, clerk_url());
        clerk->open("w_input_input");
        clerk->type("dw_detail", 1, "product_id", "P1");
        clerk->type("dw_detail", 1, "qty", "10");
        clerk->click("cb_save");
        EXPECT_EQ(clerk->said, Texts{"保存成功!"});
        // Emptied so that a test counts only the messages that follow the fault.
        clerk->said.clear();
        return clerk;
    }

    // Another workstation's unit of work, which holds the depot until it ends.
    std::unique_ptr<Connection> holding_the_depot() {
        auto holder = connect_postgres(*database);
        // Without an open transaction the row lock would go as soon as the select ended. The
        // caller keeps the returned connection for as long as the depot is to stay held.
        holder->begin();
        holder->run("select 1 from Tdepot where depot_id = '01' for update", {}, {});
        return holder;
    }

    void end_clerks_backends() {
        // This only signals the backends and does not wait for their end, so the clerk's next
        // statement may still meet a session that is closing.
        admin->sql("select pg_terminate_backend(pid) from pg_stat_activity where usename = '" + role + "'");
    }

    std::string last_logged() {
        // The log belongs to the whole database, so the newest row is the clerk's only when read
        // straight after the fault. An empty log gives an empty text, which fails the comparison
        // instead of indexing nothing.
        const auto rows = admin->sql("select message from Tsqlerrlog order by id desc limit 1");
        return rows.empty() ? "" : rows[0];
    }

    // The server's words end the line in brackets, where a failed connection puts the library's before them.
    static void expect_line(const std::string& status, std::string_view advice, std::string_view words) {
        // The opening bracket is part of the match, so the advice must be complete and not merely
        // begin alike. What stands between it and the server's words is left open.
        EXPECT_TRUE(status.starts_with(std::string(advice) + "（")) << status;
        EXPECT_TRUE(status.ends_with(std::string(words) + "）")) << status;
        EXPECT_EQ(std::ranges::count(status, '\n'), 0) << status;
    }

    std::optional<std::string> database = named_database();
    // Of its own for each test, in the server's lower case.
    std::string role = [] {
        // PostgreSQL cuts names to 63 bytes. The process id stands ahead of the test's name and so
        // survives the cut, but a test that expects the role within a message needs a name short
        // enough to stay whole.
        std::string name =
            "clerk_" + std::to_string(getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name();
        // An unquoted name in create role is folded to lower case, but the quoted text compared
        // with usename is not, so both must already agree.
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    }();
    // Declared before admin, so that it is destroyed after the desk that uses it.
    std::unique_ptr<Hands> hands = make_plain_hands();
    std::optional<Desk> admin;
};

TEST_F(ServerRefusals, ADepotThatAnotherWorkstationHoldsIsToldAndLogged) {
    const auto clerk = clerk_with_a_receipt();
    const auto holder = holding_the_depot();
    clerk->click("cb_check");
    expect_line(clerk->status(), "另一个工作站正在使用这个仓库或这些数据，请稍后再按一次",
                "canceling statement due to lock timeout");
    EXPECT_EQ(last_logged(), clerk->status());
}

TEST_F(ServerRefusals, TheRolesTimeLimitIsToldAndLogged) {
    // A role's setting takes effect at login, so it precedes the clerk. One second must also run
    // out before any lock timeout of the session, or the other refusal would come.
    admin->sql("alter role " + role + " set statement_timeout = '1s'");
    const auto clerk = clerk_with_a_receipt();
    const auto holder = holding_the_depot();
    clerk->click("cb_check");
    // PostgreSQL gives a statement timeout and a cancelled query the same code, so the advice
    // names both causes.
    expect_line(clerk->status(),
                "语句超过了数据库角色 " + role +
                    " 的时间限制（statement_timeout），或被管理员取消：请管理员检查这个"
                    "角色的时间限制，再按一次",
                "canceling statement due to statement timeout");
    EXPECT_EQ(last_logged(), clerk->status());
}

TEST_F(ServerRefusals, ABackendEndedByTheAdministratorIsAConnectionThatWasThere) {
    const auto clerk = clerk_with_a_receipt();
    const auto holder = holding_the_depot();
    // Ended while it waits for the depot.
    std::thread administrator([this] {
        // A connection of its own, since the click below keeps the main thread waiting meanwhile.
        auto watching = connect_postgres(*database);
        // Up to 300 looks, 10 ms apart, give the clerk some three seconds to reach the lock. A
        // look that finds no waiting backend returns no rows, leaves the count at 0 and is
        // repeated.
        for (int tries = 0; tries < 300; ++tries) {
            long ended = 0;
            watching->run("select pg_terminate_backend(pid) from pg_stat_activity where usename = '" + role +
                              "' and wait_event_type = 'Lock'",
                          {}, [&ended](Record&) { ++ended; });
            if (ended > 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    clerk->click("cb_check");
    // Joined before anything is checked, because a thread still joinable at its destruction would
    // end the whole program.
    administrator.join();
    expect_line(clerk->status(),
                "数据库服务器的管理员结束了本工作站的连接，或服务器正在关闭：请再按一次，若仍不行，请联系管理员",
                "terminating connection due to administrator command");
}

TEST_F(ServerRefusals, AReconnectionThatTheServerRefusesIsToldSo) {
    struct Fault {
        std::string change;
        std::string advice;
        std::string words;
    };
    // Both changes are tested by the server only at login and leave an open session working.
    const std::vector<Fault> faults{
        {"alter role " + role + " connection limit 0",
         "数据库角色 " + role +
             " 或数据库服务器的连接数已达上限：请管理员提高这个角色的 connection limit 或服务器的 "
             "max_connections，或关闭不用的连接",
         "too many connections for role \"" + role + "\""},
        {"alter role " + role + " password 'changed'",
         "数据库角色 " + role +
             " 的密码不对：请改正 ~/.pgpass 中这个数据库那一行的密码；其中 host 要与 --database "
             "的地址写得一样：localhost 与 127.0.0.1 是不同的两行",
         "password authentication failed for user \"" + role + "\""},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.change);
        const auto clerk = clerk_with_a_receipt();
        // Changed first and ended second, so that no reconnection can slip in under the old terms.
        admin->sql(fault.change);
        end_clerks_backends();
        clerk->type("dw_detail", 1, "qty", "20");
        clerk->click("cb_save");
        // The server's farewell may come before the connection's end, and the clerk is told to press again.
        std::size_t presses = 1;
        if (clerk->status().starts_with("数据库服务器的管理员结束了本工作站的连接")) {
            clerk->click("cb_save");
            ++presses;
        }
        // One failure message for each press: two presses must give the same text twice.
        EXPECT_EQ(clerk->said, Texts(presses, "保存失败!"));
        expect_line(clerk->status(), fault.advice, fault.words);
        // Undoes either fault, -1 meaning no limit, so that the next round's clerk can log in.
        admin->sql("alter role " + role + " connection limit -1 password 'secret'");
    }
}

// Where a fault cannot be had cheaply, the table alone: each code gives its Chinese line whatever the words, and the
// words stand in brackets at its end.
TEST(ServerRefusalTable, TellsEachCaseByItsCodeAndTheConnectionsState) {
    struct Case {
        Failure failure;
        std::string_view line;
    };
    // A connection lost after it had stood is told as broken, one lost before that with a timeout
    // as never reached. The last case has a code without advice: its words stand alone, without
    // brackets.
    const std::vector<Case> cases{
        {{.sqlstate = "53100", .had_connected = true, .words = "无法扩展文件"},
         "数据库服务器的磁盘已满：请管理员腾出服务器的磁盘空间，再按一次（无法扩展文件）"},
        {{.sqlstate = "08P01", .lost = true, .words = "no more connections allowed (max_client_conn)"},
         "连接池拒绝了连接：每个工作站要占用连接池的一个客户端连接和一个服务器连接，请管理员按 README 提高连接池的 "
         "max_client_conn、default_pool_size 和 max_db_connections（no more connections allowed (max_client_conn)）"},
        {{.sqlstate = "42P05", .had_connected = true, .words = "prepared statement \"s0_0\" already exists"},
         "连接池在语句之间把这个会话交给了别的连接，本程序需要独用一个会话：请管理员把连接池设为 pool_mode = session"
         "（见 README）（prepared statement \"s0_0\" already exists）"},
        {{.had_connected = true, .lost = true, .words = "could not receive data from server: Connection timed out"},
         "与数据库服务器的连接断开了：请检查网络，再按一次（could not receive data from server: Connection timed "
         "out）"},
        {{.lost = true, .timed_out = true, .words = "timeout expired"},
         "无法连接数据库服务器：服务器没有应答，请检查服务器的地址是否正确、服务器是否在运行、网络能否到达它；经过连接"
         "池"
         "时，也请管理员按 README 检查连接池的 max_client_conn、default_pool_size 和 max_db_connections（timeout "
         "expired）"},
        {{.sqlstate = "23505", .had_connected = true, .words = "duplicate key value"}, "duplicate key value"},
    };
    for (const auto& [failure, line] : cases) EXPECT_EQ(explained(failure), line);
}

TEST(ServerRefusalTable, FindsTheCodeOfAConnectionThatFailedInAnyLanguage) {
    // The severity is in Chinese, so the code cannot be found by an English word before it. It is
    // taken out together with its colon and space, and the rest stays as it was.
    EXPECT_EQ(
        code_of_connection_failure("connection to server at \"h\", port 1 failed: 致命错误:  28P01: 用户认证失败"),
        (std::pair<std::string, std::string>{"28P01",
                                             "connection to server at \"h\", port 1 failed: 致命错误:  "
                                             "用户认证失败"}));
    // Without a code the first part is empty and the words come back unchanged.
    EXPECT_EQ(code_of_connection_failure("could not receive data from server: Connection timed out"),
              (std::pair<std::string, std::string>{"", "could not receive data from server: Connection timed out"}));
}

}  // namespace
}  // namespace stockbook::test
