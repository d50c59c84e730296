// A database that an older version of the program made, without the functions that a posting on PostgreSQL asks for:
// its owner's first start brings it up to date, and a clerk, who may not create functions, is told to wait for that
// and changes nothing. On the PostgreSQL database that STOCKBOOK_DATABASE names for a role that may create others.

#include <unistd.h>

#include "app/database.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

TEST(OlderSchema, IsUpgradedByItsOwnerAndNotByAClerk) {
    const auto database = named_database();
    const std::string as_admin = "postgresql://admin@";
    if (!database || !database->starts_with(as_admin)) GTEST_SKIP() << "needs STOCKBOOK_DATABASE";
    const std::string role = "clerk_" + std::to_string(getpid());
    const auto hands = make_plain_hands();
    {
        Desk admin(*hands, database);
        admin.sql("drop function stock_weighed_cost; update Tschema set version = 1; create role " + role +
                  " login password 'secret'; grant select, insert, update, delete on all tables in schema public to " +
                  role);
    }
    const std::string clerk = "postgresql://" + role + ":secret@" + database->substr(as_admin.size());
    try {
        Transaction sqlca = open_database(clerk, role);
        ADD_FAILURE() << "a clerk started on the older schema";
    } catch (const DatabaseError& refused) {
        EXPECT_TRUE(std::string(refused.what())
                        .starts_with("数据库的结构版本是 1，须先由数据库的所有者启动一次本程序，"
                                     "升级到版本 2（"))
            << refused.what();
    }
    Transaction untouched(connect(*database));
    EXPECT_EQ(untouched.select_value("select max(version) from Tschema").integer(), 1);
    Desk owner(*hands, database);
    EXPECT_EQ(owner.sql("select version, stock_weighed_cost(1, 2.004, 1, 2.006, 2) from Tschema"), Texts{"2|2.01"});
}

}  // namespace
}  // namespace stockbook::test
