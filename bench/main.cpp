// Times the real windows on a database of 50,000 products, each case beside its floor. scripts/bench runs it.

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "floor.h"
#include "module/issue/issue.h"
#include "module/module.h"
#include "module/receipt/receipt.h"
#include "module/stocktake/stocktake.h"
#include "module/transfer/transfer.h"
#include "support/desk.h"
#include "support/widget_hands.h"

namespace stockbook::bench {
namespace {

using test::Desk;
using Clock = std::chrono::steady_clock;
using Action = std::function<void()>;

constexpr int products = 50'000;
constexpr int small = 1'000;
constexpr int large = 20'000;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double timed(const Action& action) {
    const auto start = Clock::now();
    action();
    return milliseconds_since(start);
}

double median_of(int runs, const std::function<double()>& measure) {
    std::vector<double> times(static_cast<std::size_t>(runs));
    std::ranges::generate(times, measure);
    std::ranges::sort(times);
    return times[times.size() / 2];
}

// The measures take turns and each keeps its best time, so that a busy moment of the machine falls on none.
template <class... Measures>
auto best_of(int runs, const Measures&... measures) {
    std::array best{measures()...};
    for (int run = 1; run < runs; ++run) {
        const std::array times{measures()...};
        std::ranges::transform(best, times, best.begin(), std::ranges::min);
    }
    return best;
}

void report(const std::string& name, double figure, double base, const char* base_name, double limit) {
    std::printf("%-44s %9.2f ms   %-7s %9.2f ms  %6.2f x  (at most %4.1f)%s\n", name.c_str(), figure, base_name, base,
                figure / base, limit, figure / base <= limit ? "" : "  MISSED");
    std::fflush(stdout);
}

void report_limit(const std::string& name, double figure, const char* unit, double limit) {
    std::printf("%-44s %9.2f %s   (under %.0f)%s\n", name.c_str(), figure, unit, limit,
                figure < limit ? "" : "  MISSED");
}

void forget_peak_memory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << 5;
}

double peak_megabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;) {
        if (double kilobytes = 0; word == "VmHWM:" && status >> kilobytes) return kilobytes * 1024 / 1e6;
    }
    throw std::runtime_error("cannot read the peak memory");
}

std::string numbers(int count) {
    return "with recursive n (i) as (select 100001 union all select i + 1 from n where i < " +
           std::to_string(100'000 + count) + ") ";
}

class Bench {
public:
    Bench(std::string database, std::string workbooks)
        : database_(std::move(database)),
          workbooks_(std::move(workbooks)),
          on_postgres_(desk_.host().sqlca().connection().login().has_value()) {
        desk_.sql(
            numbers(products) +
            "insert into Tproduct (product_id, name, model, specs, unit, aboutprice, bprice, price, lname, sname) "
            "select 'P' || i, '不锈钢内六角螺丝' || i, 'M6', '20mm', '个', '0', '8', '12', '五金', '小类' || i % 200 "
            "from n");
        for (const std::string depot : {"01", "02"}) {
            desk_.sql("insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) select '" + depot +
                      "', '000000000000', product_id, '1000', '8' from Tproduct");
        }
    }

    void run() {
        for (const DocumentKind* kind : document_kinds()) {
            posting(*kind, false);
            if (kind->reversible) posting(*kind, true);
        }
        growth("import", false);
        growth("save", true);
        frames();
        audit_among_many();
        query("list of 200,000 lines", "w_input_list", "dw_list", "");
        query("report on 50,000 rows", "w_check_print", "dw_1", " where Tbatch_stock.depot_id = '01'");
    }

private:
    // What is measured must not pay for the rows that were written to set it up.
    void settle() { desk_.sql(on_postgres_ ? "vacuum analyze" : "pragma wal_checkpoint(truncate)"); }

    void expect(std::string_view notice) {
        if (desk_.said.empty() || desk_.said.back() != notice)
            throw std::runtime_error("expected " + std::string(notice));
        desk_.said.clear();
    }

    // The document "X", on stock as it was at the start.
    void store_document(const DocumentKind& kind, int lines, bool audited) {
        const std::string table(kind.table);
        const std::string key(kind.key);
        const bool counted = &kind == &stocktake;
        const bool two_depots = &kind == &transfer;
        const std::string own_lines = " where product_id <= 'P" + std::to_string(100'000 + lines) + "'";
        desk_.close_all();
        desk_.sql("update Tbatch_stock set qty = '1000', price = '8'" + own_lines);
        for (const std::string& each : {table, table + "_product"})
            desk_.sql("delete from " + each + " where " + key + " = 'X'");
        desk_.sql("insert into " + table + " (" + key + ", stat_flag, duty_person, " +
                  (two_depots ? "sdepot_id, ddepot_id" : "depot_id") + ") values ('X', '" + (audited ? "1" : "0") +
                  "', '管理员', " + (two_depots ? "'01', '02'" : "'01'") + ")");
        const std::string figures = counted             ? "accountqty, oprice, realqty, nprice"
                                    : &kind == &receipt ? "qty, price"
                                                        : "qty, price, cprice";
        const std::string values = counted             ? "'1000', '8', '997', '7.5'"
                                   : &kind == &receipt ? "'3', '7.5'"
                                                       : "'3', '7.5', '8'";
        desk_.sql("insert into " + table + "_product (" + key +
                  ", serial_no, product_id, name, model, specs, unit, aboutprice, batchno, " + figures +
                  ") select 'X', cast(substr(product_id, 3) as integer), product_id, name, model, specs, unit, '0', "
                  "'000000000000', " +
                  values + " from Tproduct" + own_lines + " order by product_id");
        settle();
    }

    double audit(const DocumentKind& kind, int lines) {
        store_document(kind, lines, false);
        desk_.open(kind.audit.name);
        const double time = timed([&] { desk_.click("cb_check"); });
        expect("保存成功!");
        return time;
    }

    double cancel(const DocumentKind& kind, int lines) {
        store_document(kind, lines, true);
        desk_.open(kind.list.name);
        desk_.query_all("cb_query");
        desk_.click("cb_modify");
        const double time = timed([&] { desk_.click("cb_red"); });
        expect("取消审核成功！");
        return time;
    }

    // Each row that the work has to read is read once, and each that it has to write is written once.
    double floor_of(const DocumentKind& kind, int lines, bool cancelling) {
        store_document(kind, lines, cancelling);
        const std::string table(kind.table);
        const std::string own = std::string(kind.key) + " = 'X'";
        std::vector<std::pair<std::string, std::string>> rows;
        desk_.host().sqlca().select(
            "select line_id, product_id from " + table + "_product where " + own + " order by serial_no", {},
            [&](Record& row) { rows.emplace_back(row[0].text(), row[1].text()); });
        const std::vector<const char*> depots = &kind == &transfer ? std::vector{"01", "02"} : std::vector{"01"};

        const auto begin = floor_->prepare(on_postgres_ ? "begin" : "begin immediate");
        const auto read_first =
            floor_->prepare(cancelling ? "select * from " + table + "_product where " + own + " order by serial_no"
                                       : "select p.useflag from " + table +
                                             "_product l join Tproduct p on p.product_id = l.product_id where " + own);
        const auto lock = floor_->prepare(std::string("select check_flag from Tdepot where depot_id = $1") +
                                          (on_postgres_ ? " for update" : ""));
        const std::string stock_row = " where depot_id = $1 and batchno = '000000000000' and product_id = $2";
        const auto read_stock = floor_->prepare("select qty, price from Tbatch_stock" + stock_row);
        const auto write_stock = floor_->prepare("update Tbatch_stock set qty = '1003', price = '7.99'" + stock_row);
        const auto write_line =
            floor_->prepare("update " + table + "_product set serial_no = serial_no where line_id = $1");
        const auto write_header =
            floor_->prepare("update " + table + " set stat_flag = '1', revision = 1 where " + own);
        const auto commit = floor_->prepare("commit");
        const auto log =
            floor_->prepare("insert into Toperlog (userid, module, action, ref_id) values ('admin', 'm', 'a', 'X')");
        return timed([&] {
            begin({});
            read_first({});
            for (const char* depot : depots) lock({depot});
            for (const char* depot : depots) {
                for (const auto& [line, product] : rows) {
                    read_stock({depot, product.c_str()});
                    write_stock({depot, product.c_str()});
                }
            }
            write_header({});
            if (!cancelling) {
                for (const auto& [line, product] : rows) write_line({line.c_str()});
            }
            commit({});
            log({});
        });
    }

    void posting(const DocumentKind& kind, bool cancelling) {
        const std::string name = (cancelling ? "cancel audit, " : "audit, ") + std::string(kind.module);
        const auto windows = [&](int lines) { return cancelling ? cancel(kind, lines) : audit(kind, lines); };
        const auto [few, few_floor, many, many_floor] = best_of(
            on_postgres_ ? 3 : 9, [&] { return windows(small); }, [&] { return floor_of(kind, small, cancelling); },
            [&] { return windows(large); }, [&] { return floor_of(kind, large, cancelling); });
        const double limit = on_postgres_ ? 1.5 : 3;
        report(name + ", 1,000 lines", few, few_floor, "floor", limit);
        report(name + ", 20,000 lines", many, many_floor, "floor", limit);
        report(name + ", growth", many, few, "1,000", 25);
    }

    double import_or_save(int lines, bool saving) {
        desk_.close_all();
        desk_.sql("delete from Tinput; delete from Tinput_product");
        settle();
        desk_.open("w_input_input");
        desk_.file = workbooks_ + "/" + std::to_string(lines) + ".xls";
        const double importing = timed([&] { desk_.click("cb_input"); });
        expect("导入完成！");
        if (!saving) return importing;
        const double time = timed([&] { desk_.click("cb_save"); });
        expect("保存成功!");
        return time;
    }

    void growth(const std::string& name, bool saving) {
        const auto [many, few] = best_of(
            5, [&] { return import_or_save(large, saving); }, [&] { return import_or_save(small, saving); });
        report(name + ", growth", many, few, "1,000", 25);
    }

    // From the key to the painted window.
    void frames() {
        desk_.sql("delete from Tinput; delete from Tinput_product");
        store_document(receipt, large, false);
        Desk drawn(widgets_, database_);
        drawn.open("w_input_check");
        Window& window = drawn.top();
        drawn.type("dw_detail", large / 2, "qty", "4");
        const auto frame_after = [&](Qt::Key key) {
            return timed([&] {
                widgets_.key(window, key);
                widgets_.view_of(window);
            });
        };
        const auto edit = [&] {
            widgets_.write(window, "5");
            widgets_.view_of(window);
            return frame_after(Qt::Key_Down);
        };
        report_limit("one edit among 20,000 lines", median_of(51, edit), "ms", 16);
        report_limit("one page of scrolling", median_of(51, [&] { return frame_after(Qt::Key_PageDown); }), "ms", 16);
    }

    void audit_among_many() {
        const auto measure = [this] { return median_of(31, [this] { return audit(receipt, 10); }); };
        desk_.sql("delete from Tinput; delete from Tinput_product");
        const double alone = measure();
        desk_.sql(
            numbers(100'000) +
            "insert into Tinput (input_id, stat_flag, depot_id, depart_id, duty_person, oper_person, inputdate, "
            "createdate, amt) select 'KI202301' || i, '1', '01', 'D1', '管理员', '管理员', '2023-01-05 10:00:00', "
            "'2023-01-05 10:00:00', '45' from n");
        desk_.sql(
            numbers(200'000) +
            "insert into Tinput_product (input_id, serial_no, product_id, name, model, specs, unit, batchno, qty, "
            "price) select 'KI202301' || (i + 100002) / 2, i % 2 + 1, 'P' || (100001 + i % 50000), "
            "'不锈钢内六角螺丝' || i, 'M6', '20mm', '个', '000000000000', '3', '7.5' from n");
        report("audit of 10 lines among 100,000 documents", measure(), alone, "alone", 1.5);
        desk_.close_all();
    }

    // Drawn, from the query dialog's OK to the painted grid.
    void query(const std::string& name, std::string_view window, std::string_view grid, const std::string& where) {
        std::string select;
        forget_peak_memory();
        const double time = median_of(5, [&] {
            Desk drawn(widgets_, database_);
            drawn.open(window);
            const Definition& definition = drawn.control(grid).definition();
            select = definition.select_text() + where + " order by " + definition.order_by;
            Clock::time_point start;
            drawn.in_dialog = [&](Window& /*dialog*/) {
                drawn.click("cb_ok");
                start = Clock::now();
            };
            drawn.click("cb_query");
            widgets_.view_of(drawn.top());
            const double elapsed = milliseconds_since(start);
            if (drawn.control(grid).rowcount() < products) throw std::runtime_error(name + ": rows are missing");
            drawn.close_all();
            return elapsed;
        });
        const double megabytes = peak_megabytes();
        const auto bare = floor_->prepare(select);
        report(name, time, median_of(5, [&] { return timed([&] { bare({}); }); }), "floor", 3);
        report_limit(name + ", peak memory", megabytes, "MB", 300);
    }

    std::string database_;
    std::string workbooks_;
    std::unique_ptr<test::Hands> hands_ = test::make_plain_hands();
    test::WidgetHands widgets_;
    Desk desk_{*hands_, database_};
    std::unique_ptr<Floor> floor_ = Floor::open(database_);
    bool on_postgres_;
};

}  // namespace
}  // namespace stockbook::bench

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench EMPTY-DATABASE WORKBOOK-FOLDER\n";
        return 2;
    }
    try {
        stockbook::bench::Bench(argv[1], argv[2]).run();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench: " << error.what() << '\n';
        return 1;
    }
}
