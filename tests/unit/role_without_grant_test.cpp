// A clerk whose role may read the books but not write them, on the PostgreSQL database that STOCKBOOK_DATABASE names
// for a role that may create others.

#include <unistd.h>

#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

TEST(RoleWithoutGrant, IsToldAtTheSaveToAskTheAdministrator) {
    const auto database = named_database();
    const std::string as_admin = "postgresql://admin@";
    if (!database || !database->starts_with(as_admin)) GTEST_SKIP() << "needs STOCKBOOK_DATABASE";
    const std::string role = "reader_" + std::to_string(getpid());
    const auto hands = make_plain_hands();
    {
        Desk admin(*hands, database);
        admin.sql("create role " + role + " login password 'secret'; grant select on all tables in schema public to " +
                  role + "; insert into Tproduct (product_id, name, bprice) values ('P1', '螺丝', '8')");
    }
    Desk clerk(*hands, "postgresql://" + role + ":secret@" + database->substr(as_admin.size()));
    clerk.open("w_input_input");
    clerk.type("dw_detail", 1, "product_id", "P1");
    clerk.type("dw_detail", 1, "qty", "2");
    clerk.click("cb_save");

    EXPECT_EQ(clerk.said, Texts{"保存失败!"});
    const std::string told =
        "数据库角色 " + role + " 没有这项操作的权限，请管理员按 README 所示为它授权（permission denied for table ";
    EXPECT_TRUE(clerk.status().starts_with(told) && clerk.status().ends_with("）")) << clerk.status();
}

}  // namespace
}  // namespace stockbook::test
