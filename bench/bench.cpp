#include "bench.h"

#include <stdexcept>

#include "module/issue/issue.h"
#include "module/receipt/receipt.h"
#include "module/stocktake/stocktake.h"
#include "module/transfer/transfer.h"

namespace stockbook::bench {
namespace {

std::string numbers(int count) {
    return "with recursive n (i) as (select 100001 union all select i + 1 from n where i < " +
           std::to_string(100'000 + count) + ") ";
}

}  // namespace

Bench::Bench(std::string database_address, std::string workbook_folder)
    : database(std::move(database_address)),
      workbooks(std::move(workbook_folder)),
      on_postgres(desk.host().sqlca().connection().login().has_value()) {
    desk.sql(numbers(products) +
             "insert into Tproduct (product_id, name, model, specs, unit, aboutprice, bprice, price, lname, sname) "
             "select 'P' || i, '不锈钢内六角螺丝' || i, 'M6', '20mm', '个', '0', '8', '12', '五金', '小类' || i % 200 "
             "from n");
    for (const std::string depot : {"01", "02"}) {
        desk.sql("insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) select '" + depot +
                 "', '000000000000', product_id, '1000', '8' from Tproduct");
    }
    // Each side is vacuumed before it starts; the server's own vacuum would wake at moments of its own, amid a side.
    if (on_postgres) {
        desk.sql(
            "do $$ declare t text; begin for t in select tablename from pg_catalog.pg_tables where schemaname = "
            "current_schema() loop execute format('alter table %I set (autovacuum_enabled = false)', t); end loop; "
            "end $$");
    }
}

// Each side of a case starts from a log that has been checkpointed, so that neither meets the server's making of a
// fresh log segment, or SQLite's growing of its log, more often than the other just by where the last round ended. On
// the server it also starts at the beginning of a segment, so that it passes from one to the next only as often as
// what it writes itself takes.
void Bench::settle() {
    if (!on_postgres) {
        desk.sql("pragma wal_checkpoint(truncate)");
        return;
    }
    desk.sql("vacuum analyze");
    desk.sql("select pg_catalog.pg_switch_wal()");
    desk.sql("checkpoint");
}

void Bench::expect(std::string_view notice) {
    if (desk.said.empty() || desk.said.back() != notice) {
        throw std::runtime_error("expected " + std::string(notice) +
                                 (desk.said.empty() ? "" : ", not " + desk.said.back()) + "; " + desk.status());
    }
    desk.said.clear();
}

std::string single_value(const Floor::Statement& statement, const Floor::Arguments& arguments) {
    std::string value;
    expect_rows(statement(arguments, [&value](Floor::Row row) { value = row[0].data() ? row[0] : "NULL"; }), 1,
                "a single value");
    return value;
}

std::string Bench::texts(const std::string& select) const {
    std::string texts;
    floor->prepare(select)({}, [&texts](Floor::Row row) {
        for (const std::string_view cell : row) texts.append(cell.data() ? cell : "NULL").push_back('|');
        texts.push_back('\n');
    });
    return texts;
}

std::string Bench::figure_columns(const DocumentKind& kind) {
    return &kind == &stocktake ? "accountqty, oprice, realqty, nprice"
           : &kind == &receipt ? "qty, price"
                               : "qty, price, cprice";
}

void Bench::store_document(const DocumentKind& kind, int lines, bool audited) {
    const std::string table(kind.table);
    const std::string own = std::string(kind.key) + " = 'X'";
    const bool counted = &kind == &stocktake;
    const bool two_depots = &kind == &transfer;
    const std::string own_lines = " where product_id <= 'P" + std::to_string(100'000 + lines) + "'";
    desk.close_all();
    // Only the rows that the side before changed are written back, so that the others gather no dead versions.
    desk.sql("update Tbatch_stock set qty = '1000', price = '8'" + own_lines +
             " and (cast(qty as text) is distinct from '1000' or cast(price as text) is distinct from '8')");
    for (const std::string& each : {table, table + "_product"}) desk.sql("delete from " + each + " where " + own);
    desk.sql("delete from Toperlog");
    desk.sql("insert into " + table + " (" + std::string(kind.key) + ", stat_flag, duty_person, " +
             (two_depots ? "sdepot_id, ddepot_id" : "depot_id") + ") values ('X', '" + (audited ? "1" : "0") +
             "', '管理员', " + (two_depots ? "'01', '02'" : "'01'") + ")");
    // A save leaves a receipt's lines with their numbers for batch numbers, and its audit gives the pooled ones theirs.
    const std::string batch = &kind == &receipt && !audited
                                  ? "cast(cast(substr(product_id, 2) as integer) - 100000 as text)"
                                  : "'000000000000'";
    const std::string values = counted             ? "'1000', '8', '997', '7.5'"
                               : &kind == &receipt ? "'3', '7.5'"
                                                   : "'3', '7.5', '8'";
    desk.sql("insert into " + table + "_product (" + std::string(kind.key) +
             ", serial_no, product_id, name, model, specs, unit, aboutprice, batchno, " + figure_columns(kind) +
             ") select 'X', cast(substr(product_id, 2) as integer) - 100000, product_id, name, model, specs, unit, "
             "'0', " +
             batch + ", " + values + " from Tproduct" + own_lines + " order by product_id");
    near_half_cents(kind, audited, own_lines);
    settle();
}

// On every hundredth line a cost whose exact quotient lies a hair below half a cent: the program's 34 digits round
// it down, a quotient of 16 digits up, so that a floor with such arithmetic writes other books than the program.
// Only costs that are weighed can show it: the receipt's, the destination's of a transfer and every cancelled one's.
void Bench::near_half_cents(const DocumentKind& kind, bool audited, const std::string& own_lines) {
    if (&kind == &stocktake || (&kind == &issue && !audited)) return;
    const std::string marked = own_lines + " and product_id like '%00'";
    const std::string own_marked = marked + " and " + std::string(kind.key) + " = 'X'";
    const std::string lines = "update " + std::string(kind.table) + "_product set ";
    const auto stock = [&](const std::string& depot, const std::string& qty, const std::string& price) {
        desk.sql("update Tbatch_stock set qty = '" + qty + "', price = '" + price + "'" + marked + " and depot_id = '" +
                 depot + "'");
    };
    // What goes into a row of 0.0001 at 12.3449: 249999998.9999 at 12.345.
    const std::string taken_in =
        "qty = '249999998.9999', " + std::string(&kind == &issue ? "cprice" : "price") + " = '12.345'";
    // What leaves 249999998.9999 of 249999999 at 12.345: 0.0001 at 0.0001.
    const std::string taken_out = "qty = '0.0001', price = '0.0001'";
    if (&kind == &receipt) {
        stock("01", audited ? "249999999" : "0.0001", audited ? "12.345" : "12.3449");
        desk.sql(lines + (audited ? taken_out : taken_in) + own_marked);
    } else if (&kind == &issue) {
        stock("01", "0.0001", "12.3449");
        desk.sql(lines + taken_in + own_marked);
    } else {
        stock("02", audited ? "249999999" : "0.0001", audited ? "12.345" : "12.3449");
        if (!audited) stock("01", "300000000", "8");
        desk.sql(lines + (audited ? taken_out : taken_in) + own_marked);
    }
}

void Bench::make_many_receipts() {
    desk.close_all();
    if (desk.sql("select count(*) from Tinput where input_id like 'KI202301%'").front() == "100000") return;
    desk.sql(numbers(100'000) +
             "insert into Tinput (input_id, stat_flag, depot_id, depart_id, duty_person, oper_person, inputdate, "
             "createdate, amt) select 'KI202301' || i, '1', '01', 'D1', '管理员', '管理员', '2023-01-05 10:00:00', "
             "'2023-01-05 10:00:00', '45' from n");
    desk.sql(numbers(200'000) +
             "insert into Tinput_product (input_id, serial_no, product_id, name, model, specs, unit, batchno, qty, "
             "price) select 'KI202301' || ((i + 100001) / 2), i % 2 + 1, 'P' || (100001 + i % 50000), "
             "'不锈钢内六角螺丝' || i, 'M6', '20mm', '个', '000000000000', '3', '7.5' from n");
    const std::string lines =
        desk.sql(
                "select count(distinct input_id) || ' ' || count(*) from Tinput_product where input_id like "
                "'KI202301%'")
            .front();
    if (lines != "100000 200000") throw std::runtime_error("the receipts have these numbers and lines: " + lines);
    settle();
}

}  // namespace stockbook::bench
