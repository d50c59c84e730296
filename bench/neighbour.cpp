// A second workstation audits a one-line receipt in the source depot while a 20,000-line transfer is audited. It is
// served when its audit goes through, after waiting for the transfer's lock.

#include <cstdio>
#include <future>
#include <thread>

#include "bench.h"
#include "module/receipt/receipt.h"
#include "module/transfer/transfer.h"

namespace stockbook::bench {

void neighbour(Bench& bench) {
    test::Desk& desk = bench.desk;
    desk.close_all();
    desk.sql("delete from Tinput; delete from Tinput_product");
    desk.sql("insert into Tinput (input_id, stat_flag, depot_id, duty_person) values ('Y', '0', '01', '管理员')");
    desk.sql(
        "insert into Tinput_product (input_id, serial_no, product_id, name, unit, aboutprice, batchno, qty, price) "
        "values ('Y', 1, 'P100001', '不锈钢内六角螺丝', '个', '0', '1', '1', '8')");
    bench.store_document(transfer, large, false);
    const auto hands = test::make_plain_hands();
    test::Desk second(*hands, bench.database);
    second.open(receipt.audit.name);
    desk.open(transfer.audit.name);

    std::promise<void> locked;
    std::future<void> lock_taken = locked.get_future();
    bool after_lock = false;
    bool told = false;
    const auto tell = [&] {
        if (!std::exchange(told, true)) locked.set_value();
    };
    desk.station().before_statement = [&](std::string_view sql) {
        if (after_lock) tell();
        after_lock = sql.starts_with("select 1 from Tdepot");
    };
    double waited = 0;
    std::thread clerk([&] {
        lock_taken.wait();
        waited = timed([&] { second.click("cb_check"); });
    });
    const double transferring = timed([&] { desk.click("cb_check"); });
    tell();
    clerk.join();
    desk.station().before_statement = {};
    bench.expect("保存成功!");
    const bool served = !second.said.empty() && second.said.back() == "保存成功!";
    const std::string posted =
        desk.sql("select qty from Tbatch_stock where depot_id = '01' and product_id = 'P100001'").front();
    std::printf("%-50s %9.2f ms   %s, the transfer took %.2f ms, P100001 holds %s%s\n",
                "a second workstation in the depot, served in", waited, served ? "served" : "turned away", transferring,
                posted.c_str(), served && posted == "998" ? "" : "  MISSED");
    std::fflush(stdout);
    second.close_all();
}

}  // namespace stockbook::bench
