// Times the real windows on a database of 50,000 products, each case beside its floor. scripts/bench runs it.

#include <malloc.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

#include "floor.h"
#include "module/issue/issue.h"
#include "module/module.h"
#include "module/receipt/receipt.h"
#include "module/stocktake/stocktake.h"
#include "module/transfer/transfer.h"
#include "platform/qt/grid_view.h"
#include "platform/qt/window_view.h"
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

// `reference`, where given, is a floor that is shown beside the one that counts.
void report(const std::string& name, double figure, double base, const char* base_name, double limit,
            double reference = 0) {
    std::printf("%-50s %9.2f ms   %-9s %9.2f ms  %6.2f x  (at most %4.1f)%s", name.c_str(), figure, base_name, base,
                figure / base, limit, figure / base <= limit ? "" : "  MISSED");
    if (reference > 0) std::printf("   one at a time %9.2f ms", reference);
    std::printf("\n");
    std::fflush(stdout);
}

void report_limit(const std::string& name, double figure, const char* unit, double limit) {
    std::printf("%-50s %9.2f %s   (under %.0f)%s\n", name.c_str(), figure, unit, limit,
                figure < limit ? "" : "  MISSED");
    std::fflush(stdout);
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

// The shown texts of a DataWidget's drawn columns, as a plain model holds them.
class BareRows final : public QAbstractTableModel {
public:
    explicit BareRows(const DataWidget& dw) {
        const std::vector<Column>& columns = dw.definition().columns;
        for (std::size_t column = 0; column < columns.size(); ++column) {
            if (columns[column].width == 0) continue;
            if (columns[column].name == "qty") qty_column_ = static_cast<int>(shown_.size());
            shown_.push_back(column);
        }
        for (int row = 1; row <= dw.rowcount(); ++row) {
            std::vector<QString>& texts = rows_.emplace_back();
            for (const std::size_t column : shown_) {
                texts.push_back(QString::fromStdString(columns[column].display_text(dw.get(row, column))));
            }
        }
    }

    int qty_column() const { return qty_column_; }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        return cell(index);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        cell(index) = value.toString();
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }

private:
    QString& cell(const QModelIndex& index) {
        return rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    }
    const QString& cell(const QModelIndex& index) const {
        return rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    }

    std::vector<std::size_t> shown_;
    std::vector<std::vector<QString>> rows_;
    int qty_column_ = 0;
};

// A PostgreSQL array of these texts, which need no quotes.
std::string array_of(const std::vector<std::string>& texts) {
    std::string array = "{";
    for (const std::string& text : texts) array.append(array.size() > 1 ? "," : "").append(text);
    return array + "}";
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

    static constexpr std::array cases{"posting", "import", "save", "neighbour", "frames", "among", "list", "report"};

    // Runs the cases that are named, or all.
    void run(const std::vector<std::string>& only) {
        const auto wanted = [&only](std::string_view name) {
            return only.empty() || std::ranges::count(only, name) > 0;
        };
        for (const std::string& name : only) {
            if (std::ranges::count(cases, name) == 0) throw std::runtime_error("no such case: " + name);
        }
        if (wanted("posting")) {
            for (const DocumentKind* kind : document_kinds()) {
                posting(*kind, false);
                if (kind->reversible) posting(*kind, true);
            }
        }
        if (wanted("import")) import_or_save("import", false);
        if (wanted("save")) import_or_save("save", true);
        if (wanted("neighbour")) neighbour();
        if (wanted("frames")) frames();
        if (wanted("among")) audit_among_many();
        if (wanted("list")) {
            make_many_receipts();
            query("list of 200,000 lines", "w_input_list", "dw_list", "", 200'000, 2);
        }
        if (wanted("report")) {
            query("report on 50,000 rows", "w_check_print", "dw_1", " where Tbatch_stock.depot_id = '01'", products, 3);
        }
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

    // How every floor of a posting begins: the validation's select, or the lines' retrieval, and then the locks.
    struct Opening {
        Floor::Statement begin;
        Floor::Statement read_first;
        Floor::Statement lock;

        void start(const std::vector<const char*>& depots) const {
            begin({});
            read_first({});
            for (const char* depot : depots) lock({depot});
        }
    };

    Opening opening_of(const std::string& table, const std::string& own, bool cancelling) {
        return {
            floor_->prepare(on_postgres_ ? "begin" : "begin immediate"),
            floor_->prepare(cancelling ? "select * from " + table + "_product where " + own + " order by serial_no"
                                       : "select p.useflag from " + table +
                                             "_product l join Tproduct p on p.product_id = l.product_id where " + own),
            floor_->prepare(std::string("select check_flag from Tdepot where depot_id = $1") +
                            (on_postgres_ ? " for update" : ""))};
    }

    // How every floor of a posting ends: the header, then the COMMIT, then the log.
    struct Ending {
        Floor::Statement header;
        Floor::Statement commit;
        Floor::Statement log;
    };

    Ending ending_of(const std::string& table, const std::string& own) {
        return {
            floor_->prepare("update " + table + " set stat_flag = '1', revision = 1 where " + own),
            floor_->prepare("commit"),
            floor_->prepare("insert into Toperlog (userid, module, action, ref_id) values ('admin', 'm', 'a', 'X')")};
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

        const Opening opening = opening_of(table, own, cancelling);
        const std::string stock_row = " where depot_id = $1 and batchno = '000000000000' and product_id = $2";
        const auto read_stock = floor_->prepare("select qty, price from Tbatch_stock" + stock_row);
        const auto write_stock = floor_->prepare("update Tbatch_stock set qty = '1003', price = '7.99'" + stock_row);
        const auto write_line =
            floor_->prepare("update " + table + "_product set serial_no = serial_no where line_id = $1");
        const Ending ending = ending_of(table, own);
        return timed([&] {
            opening.start(depots);
            for (const char* depot : depots) {
                for (const auto& [line, product] : rows) {
                    read_stock({depot, product.c_str()});
                    write_stock({depot, product.c_str()});
                }
            }
            ending.header({});
            if (!cancelling) {
                for (const auto& [line, product] : rows) write_line({line.c_str()});
            }
            ending.commit({});
            ending.log({});
        });
    }

    // The same rows as `floor_of`, each kind of statement once for all of them, as PostgreSQL can take a list.
    double set_floor_of(const DocumentKind& kind, int lines, bool cancelling) {
        store_document(kind, lines, cancelling);
        const std::string table(kind.table);
        const std::string own = std::string(kind.key) + " = 'X'";
        std::vector<std::string> ids;
        std::vector<std::string> codes;
        desk_.host().sqlca().select(
            "select line_id, product_id from " + table + "_product where " + own + " order by serial_no", {},
            [&](Record& row) {
                ids.push_back(row[0].text());
                codes.push_back(row[1].text());
            });
        const std::vector<const char*> depots = &kind == &transfer ? std::vector{"01", "02"} : std::vector{"01"};
        const std::string line_ids = array_of(ids);
        const std::string products = array_of(codes);
        const std::string quantities = array_of(std::vector<std::string>(codes.size(), "1003"));
        const std::string costs = array_of(std::vector<std::string>(codes.size(), "7.99"));

        const Opening opening = opening_of(table, own, cancelling);
        const auto read_stock = floor_->prepare(
            "select product_id, qty, price from Tbatch_stock where depot_id = $1 and batchno = '000000000000' and "
            "product_id = any(cast($2 as text[]))");
        const auto write_stock = floor_->prepare(
            "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) select $1, '000000000000', p, q, c "
            "from unnest(cast($2 as text[]), cast($3 as numeric[]), cast($4 as numeric[])) as u (p, q, c) "
            "on conflict (product_id, batchno, depot_id) do update set qty = excluded.qty, price = excluded.price");
        const auto write_lines = floor_->prepare("update " + table +
                                                 "_product set serial_no = serial_no from unnest(cast($1 as "
                                                 "bigint[])) as u (id) where line_id = u.id");
        const Ending ending = ending_of(table, own);
        return timed([&] {
            opening.start(depots);
            for (const char* depot : depots) {
                read_stock({depot, products.c_str()});
                write_stock({depot, products.c_str(), quantities.c_str(), costs.c_str()});
            }
            ending.header({});
            if (!cancelling) write_lines({line_ids.c_str()});
            ending.commit({});
            ending.log({});
        });
    }

    void posting(const DocumentKind& kind, bool cancelling) {
        const std::string name = (cancelling ? "cancel audit, " : "audit, ") + std::string(kind.module);
        const auto windows = [&](int lines) { return cancelling ? cancel(kind, lines) : audit(kind, lines); };
        if (!on_postgres_) {
            const auto [few, few_floor, many, many_floor] = best_of(
                9, [&] { return windows(small); }, [&] { return floor_of(kind, small, cancelling); },
                [&] { return windows(large); }, [&] { return floor_of(kind, large, cancelling); });
            report(name + ", 1,000 lines", few, few_floor, "floor", 1.3);
            report(name + ", 20,000 lines", many, many_floor, "floor", 1.3);
            report(name + ", growth", many, few, "1,000", 25);
            return;
        }
        const auto [few, few_floor, many, many_floor, few_single, many_single] = best_of(
            3, [&] { return windows(small); }, [&] { return set_floor_of(kind, small, cancelling); },
            [&] { return windows(large); }, [&] { return set_floor_of(kind, large, cancelling); },
            [&] { return floor_of(kind, small, cancelling); }, [&] { return floor_of(kind, large, cancelling); });
        report(name + ", 1,000 lines", few, few_floor, "set floor", 1.5, few_single);
        report(name + ", 20,000 lines", many, many_floor, "set floor", 1.5, many_single);
        report(name + ", growth", many, few, "1,000", 25);
    }

    // Returns the time of the import, or of the save that follows it.
    double import_or_save(int lines, bool saving) {
        desk_.close_all();
        desk_.sql("delete from Tinput; delete from Tinput_product");
        settle();
        desk_.open("w_input_input");
        desk_.file = workbook(lines);
        const double importing = timed([&] { desk_.click("cb_input"); });
        expect("导入完成！");
        if (desk_.control("dw_detail").rowcount() != lines) throw std::runtime_error("the import has lost lines");
        if (!saving) return importing;
        const double time = timed([&] { desk_.click("cb_save"); });
        expect("保存成功!");
        const std::string stored = desk_.sql("select count(*) from Tinput_product").front();
        if (stored != std::to_string(lines)) throw std::runtime_error("the save stored " + stored + " lines");
        return time;
    }

    std::string workbook(int lines) const { return workbooks_ + "/" + std::to_string(lines) + ".xls"; }

    // The workbook's cells as the bare library reads them, and their products looked up.
    double import_floor(int lines) {
        const std::vector<std::string> codes = workbook_codes(lines);
        const std::string products = array_of(codes);
        const auto look_up = floor_->prepare(
            on_postgres_
                ? "select product_id, name, model, specs, productarea, unit, useflag, aboutprice, bprice, price, "
                  "sprice, valid_day from Tproduct where product_id = any(cast($1 as text[]))"
                : "select name, model, specs, productarea, unit, useflag, aboutprice, bprice, price, sprice, "
                  "valid_day from Tproduct where product_id = $1");
        return timed([&] {
            if (workbook_codes(lines).size() != codes.size()) throw std::runtime_error("the workbook changed");
            if (on_postgres_) return void(look_up({products.c_str()}));
            for (const std::string& code : codes) look_up({code.c_str()});
        });
    }

    std::vector<std::string> workbook_codes(int lines) const {
        const std::string command =
            "/usr/bin/python3 -I -c 'import sys, xlrd\n"
            "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
            "for row in range(1, sheet.nrows): print(*sheet.row_values(row))' " +
            workbook(lines);
        const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe) throw std::runtime_error("cannot read the workbook");
        std::vector<std::string> codes;
        std::array<char, 256> line{};
        while (std::fgets(line.data(), line.size(), pipe.get())) {
            codes.emplace_back(line.data(), std::strcspn(line.data(), " "));
        }
        if (std::ssize(codes) != lines) throw std::runtime_error("the workbook has " + std::to_string(codes.size()));
        return codes;
    }

    // Validation, the header and the lines of a new receipt, as the save writes them.
    double save_floor(int lines) {
        desk_.close_all();
        desk_.sql("delete from Tinput; delete from Tinput_product");
        settle();
        constexpr std::size_t columns = 12;
        std::vector<std::array<std::string, columns>> rows;
        for (int line = 1; line <= lines; ++line) {
            const std::string code = std::to_string(100'000 + line);
            rows.push_back({std::to_string(line), "P" + code, "不锈钢内六角螺丝" + code, "M6", "20mm", "个", "0",
                            std::to_string(line), "3", "7.5", "8", "2024-03-01"});
        }
        const std::string names =
            "input_id, serial_no, product_id, name, model, specs, unit, aboutprice, batchno, qty, price, bprice, "
            "product_date";
        const auto begin = floor_->prepare(on_postgres_ ? "begin" : "begin immediate");
        const auto number_taken = floor_->prepare("select 1 from Tinput where input_id = 'X'");
        const auto write_header = floor_->prepare(
            "insert into Tinput (input_id, stat_flag, depot_id, depart_id, duty_person, oper_person, inputdate, "
            "createdate, amt, revision) values ('X', '0', '01', 'D1', '管理员', '管理员', '2024-03-01 09:00:00', "
            "'2024-03-01 09:00:00', '45', 1)");
        const auto commit = floor_->prepare("commit");
        const auto log =
            floor_->prepare("insert into Toperlog (userid, module, action, ref_id) values ('admin', 'm', 'a', 'X')");
        if (!on_postgres_) {
            const auto check = floor_->prepare("select useflag from Tproduct where product_id = $1");
            const auto write_line =
                floor_->prepare("insert into Tinput_product (" + names +
                                ") values ('X', $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)");
            return timed([&] {
                for (const auto& row : rows) check({row[1].c_str()});
                begin({});
                number_taken({});
                write_header({});
                for (const auto& row : rows) {
                    write_line({row[0].c_str(), row[1].c_str(), row[2].c_str(), row[3].c_str(), row[4].c_str(),
                                row[5].c_str(), row[6].c_str(), row[7].c_str(), row[8].c_str(), row[9].c_str(),
                                row[10].c_str(), row[11].c_str()});
                }
                commit({});
                log({});
            });
        }
        std::array<std::vector<std::string>, columns> by_column;
        for (const auto& row : rows) {
            for (std::size_t column = 0; column < columns; ++column) by_column[column].push_back(row[column]);
        }
        std::array<std::string, columns> arrays;
        std::ranges::transform(by_column, arrays.begin(), array_of);
        const auto check =
            floor_->prepare("select product_id, useflag from Tproduct where product_id = any(cast($1 as text[]))");
        const auto write_lines = floor_->prepare(
            "insert into Tinput_product (" + names +
            ") select 'X', * from unnest(cast($1 as bigint[]), cast($2 as text[]), cast($3 as text[]), cast($4 as "
            "text[]), cast($5 as text[]), cast($6 as text[]), cast($7 as text[]), cast($8 as text[]), cast($9 as "
            "numeric[]), cast($10 as numeric[]), cast($11 as numeric[]), cast($12 as date[])) returning line_id");
        return timed([&] {
            check({arrays[1].c_str()});
            begin({});
            number_taken({});
            write_header({});
            write_lines({arrays[0].c_str(), arrays[1].c_str(), arrays[2].c_str(), arrays[3].c_str(), arrays[4].c_str(),
                         arrays[5].c_str(), arrays[6].c_str(), arrays[7].c_str(), arrays[8].c_str(), arrays[9].c_str(),
                         arrays[10].c_str(), arrays[11].c_str()});
            commit({});
            log({});
        });
    }

    void import_or_save(const std::string& name, bool saving) {
        const auto floor = [&](int lines) { return saving ? save_floor(lines) : import_floor(lines); };
        const auto [many, few, many_floor, few_floor] = best_of(
            5, [&] { return import_or_save(large, saving); }, [&] { return import_or_save(small, saving); },
            [&] { return floor(large); }, [&] { return floor(small); });
        const double limit = on_postgres_ ? 1.5 : 1.3;
        const char* floor_name = on_postgres_ ? "set floor" : "floor";
        report(name + ", 1,000 lines", few, few_floor, floor_name, limit);
        report(name + ", 20,000 lines", many, many_floor, floor_name, limit);
        report(name + ", growth", many, few, "1,000", 25);
    }

    // A second workstation audits a one-line receipt in the source depot while a 20,000-line transfer is audited. It is
    // served when its audit goes through, after waiting for the transfer's lock.
    void neighbour() {
        desk_.close_all();
        desk_.sql("delete from Tinput; delete from Tinput_product");
        desk_.sql("insert into Tinput (input_id, stat_flag, depot_id, duty_person) values ('Y', '0', '01', '管理员')");
        desk_.sql(
            "insert into Tinput_product (input_id, serial_no, product_id, name, unit, aboutprice, batchno, qty, price) "
            "values ('Y', 1, 'P100001', '不锈钢内六角螺丝', '个', '0', '1', '1', '8')");
        store_document(transfer, large, false);
        const auto hands = test::make_plain_hands();
        Desk second(*hands, database_);
        second.open(receipt.audit.name);
        desk_.open(transfer.audit.name);

        std::promise<void> locked;
        std::future<void> lock_taken = locked.get_future();
        bool after_lock = false;
        bool told = false;
        const auto tell = [&] {
            if (!std::exchange(told, true)) locked.set_value();
        };
        desk_.station().before_statement = [&](std::string_view sql) {
            if (after_lock) tell();
            after_lock = sql.starts_with("select 1 from Tdepot");
        };
        double waited = 0;
        std::thread clerk([&] {
            lock_taken.wait();
            waited = timed([&] { second.click("cb_check"); });
        });
        const double transferring = timed([&] { desk_.click("cb_check"); });
        tell();
        clerk.join();
        desk_.station().before_statement = {};
        expect("保存成功!");
        const bool served = !second.said.empty() && second.said.back() == "保存成功!";
        const std::string posted =
            desk_.sql("select qty from Tbatch_stock where depot_id = '01' and product_id = 'P100001'").front();
        std::printf("%-50s %9.2f ms   %s, the transfer took %.2f ms, P100001 holds %s%s\n",
                    "a second workstation in the depot, served in", waited, served ? "served" : "turned away",
                    transferring, posted.c_str(), served && posted == "998" ? "" : "  MISSED");
        std::fflush(stdout);
        second.close_all();
    }

    // From the key to the painted window, beside a bare QTableView of the same rows in a window of the same size.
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
        const double edits = median_of(51, edit);
        DataWidget& lines = drawn.control("dw_detail");
        if (lines.get(large / 2 + 50, "qty") != Decimal(5)) throw std::runtime_error("the edits did not land");
        const double pages = median_of(51, [&] { return frame_after(Qt::Key_PageDown); });

        const qt::Table& table = dynamic_cast<qt::GridView&>(*widgets_.view_of(window).view_of(lines)).table();
        BareRows rows(lines);
        QTableView bare;
        bare.setModel(&rows);
        bare.setFont(table.font());
        bare.resize(table.size());
        bare.setEditTriggers(QAbstractItemView::AnyKeyPressed);
        bare.show();
        bare.activateWindow();
        if (!QTest::qWaitForWindowActive(&bare)) throw std::runtime_error("the bare table is not shown");
        bare.setCurrentIndex(rows.index(large / 2, rows.qty_column()));
        bare.setFocus();
        QApplication::processEvents();
        const auto bare_frame_after = [&](std::initializer_list<Qt::Key> keys) {
            return timed([&] {
                for (const Qt::Key key : keys) {
                    QWidget* focus = QApplication::focusWidget();
                    QTest::keyClick(focus ? focus : &bare, key);
                }
                QApplication::processEvents();
            });
        };
        // The bare editor takes Enter to commit, and then Down to move on.
        const double bare_edits = median_of(51, [&] {
            QTest::keyClicks(&bare, "5");
            QApplication::processEvents();
            return bare_frame_after({Qt::Key_Return, Qt::Key_Down});
        });
        if (rows.data(rows.index(large / 2 + 50, rows.qty_column())).toString() != "5") {
            throw std::runtime_error("the bare edits did not land: " +
                                     rows.data(rows.index(large / 2, rows.qty_column())).toString().toStdString() +
                                     " " + std::to_string(bare.currentIndex().row()));
        }
        const double bare_pages = median_of(51, [&] { return bare_frame_after({Qt::Key_PageDown}); });
        report("one edit among 20,000 lines, drawn", edits, bare_edits, "QTableView", 2);
        report("one page of scrolling, drawn", pages, bare_pages, "QTableView", 2);
    }

    void audit_among_many() {
        const auto measure = [this] { return median_of(31, [this] { return audit(receipt, 10); }); };
        desk_.sql("delete from Tinput; delete from Tinput_product");
        const double alone = measure();
        make_many_receipts();
        report("audit of 10 lines among 100,000 documents", measure(), alone, "alone", 1.5);
        desk_.close_all();
    }

    // 100,000 audited receipts of two lines each, unless they are there already.
    void make_many_receipts() {
        desk_.close_all();
        if (desk_.sql("select count(*) from Tinput where input_id like 'KI202301%'").front() == "100000") return;
        desk_.sql(
            numbers(100'000) +
            "insert into Tinput (input_id, stat_flag, depot_id, depart_id, duty_person, oper_person, inputdate, "
            "createdate, amt) select 'KI202301' || i, '1', '01', 'D1', '管理员', '管理员', '2023-01-05 10:00:00', "
            "'2023-01-05 10:00:00', '45' from n");
        desk_.sql(
            numbers(200'000) +
            "insert into Tinput_product (input_id, serial_no, product_id, name, model, specs, unit, batchno, qty, "
            "price) select 'KI202301' || ((i + 100001) / 2), i % 2 + 1, 'P' || (100001 + i % 50000), "
            "'不锈钢内六角螺丝' || i, 'M6', '20mm', '个', '000000000000', '3', '7.5' from n");
        const std::string lines =
            desk_
                .sql(
                    "select count(distinct input_id) || ' ' || count(*) from Tinput_product where input_id like "
                    "'KI202301%'")
                .front();
        if (lines != "100000 200000") throw std::runtime_error("the receipts have these numbers and lines: " + lines);
        settle();
    }

    // Drawn, from the query dialog's OK to the painted grid.
    // The list must show at least `rows`, and as many as the bare select gives.
    void query(const std::string& name, std::string_view window, std::string_view grid, const std::string& where,
               int rows, double limit) {
        std::string select;
        int shown = 0;
        // The page caches of the bench's own connections hold what setting up has written.
        if (!on_postgres_) {
            desk_.sql("pragma shrink_memory");
            floor_->prepare("pragma shrink_memory")({});
        }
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
            shown = drawn.control(grid).rowcount();
            drawn.close_all();
            return elapsed;
        });
        const double megabytes = peak_megabytes();
        const auto bare = floor_->prepare(select);
        const int counted = std::stoi(desk_.sql("select count(*) from (" + select + ") as q").front());
        if (shown < rows || shown != counted) {
            throw std::runtime_error(name + ": " + std::to_string(shown) + " rows shown, " + std::to_string(counted) +
                                     " selected");
        }
        report(name, time, median_of(5, [&] { return timed([&] { bare({}); }); }), "floor", limit);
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
    if (argc < 3) {
        std::cerr << "usage: bench EMPTY-DATABASE WORKBOOK-FOLDER [CASE...]\n";
        return 2;
    }
    try {
        stockbook::bench::Bench(argv[1], argv[2]).run({argv + 3, argv + argc});
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench: " << error.what() << '\n';
        return 1;
    }
}
