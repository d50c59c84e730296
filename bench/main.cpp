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
#include <map>
#include <thread>

#include "figures.h"
#include "floor.h"
#include "module/issue/issue.h"
#include "module/module.h"
#include "module/receipt/receipt.h"
#include "module/stocktake/stocktake.h"
#include "module/transfer/transfer.h"
#include "platform/qt/grid_view.h"
#include "platform/qt/window_view.h"
#include "platform/text.h"
#include "support/desk.h"
#include "support/widget_hands.h"

namespace stockbook::bench {
namespace {

using test::Desk;
using Clock = std::chrono::steady_clock;
using Action = std::function<void()>;

constexpr int products = 100'000;
constexpr int large = 20'000;
constexpr int most = 100'000;
// The most rows that a workbook of the kind that the import reads can hold, and a round number below.
constexpr int widest_workbook = 60'000;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double timed(const Action& action) {
    const auto start = Clock::now();
    action();
    return milliseconds_since(start);
}

// For the cases whose two sides cannot take turns.
std::vector<double> repeated(int runs, const std::function<double()>& measure) {
    std::vector<double> times(static_cast<std::size_t>(runs));
    std::ranges::generate(times, measure);
    return times;
}

// The times of one side of a case, one a round.
using Times = std::vector<double>;

double median(Times times) {
    std::ranges::sort(times);
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

// The measures take turns, round after round, so that a busy moment of the machine falls on both sides of a case.
template <class... Measures>
auto in_turn(int rounds, const Measures&... measures) {
    std::array<Times, sizeof...(Measures)> times;
    for (int round = 0; round < rounds; ++round) {
        std::size_t each = 0;
        ((times[each++].push_back(measures())), ...);
    }
    return times;
}

void print_report(const std::string& name, const Times& figure, const Times& base, const char* base_name, double limit,
                  const Times& ratios, const Times& reference = {}) {
    const double ratio = median(figure) / median(base);
    std::printf("%-46s %9.2f ms  %-10s %9.2f ms  %5.2f x  (%4.2f-%4.2f, %2zu rounds)", name.c_str(), median(figure),
                base_name, median(base), ratio, std::ranges::min(ratios), std::ranges::max(ratios), ratios.size());
    if (limit > 0) std::printf("  at most %.1f%s", limit, ratio <= limit ? "" : "  MISSED");
    if (!reference.empty()) std::printf("   one at a time %9.2f ms", median(reference));
    std::printf("\n");
    std::fflush(stdout);
}

// A figure against its base, as the ratio of their medians. The spread is that of the ratios of single rounds, where
// both sides were measured in the same turn. `reference`, where given, is a floor shown beside the one that counts.
void report(const std::string& name, const Times& figure, const Times& base, const char* base_name, double limit,
            const Times& reference = {}) {
    Times ratios;
    for (std::size_t round = 0; round < std::min(figure.size(), base.size()); ++round) {
        ratios.push_back(figure[round] / base[round]);
    }
    print_report(name, figure, base, base_name, limit, ratios, reference);
}

// The growth from the rounds of one size to those of another, which were not measured in the same turns: its spread is
// that of each larger round against the median of the smaller ones.
void report_growth(const std::string& name, const Times& larger, const Times& smaller, const char* smaller_name,
                   double limit) {
    Times ratios;
    for (const double each : larger) ratios.push_back(each / median(smaller));
    print_report(name, larger, smaller, smaller_name, limit, ratios);
}

// The process's peak or present memory, as /proc names it.
double megabytes(std::string_view figure) {
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;) {
        if (double kilobytes = 0; word == figure && status >> kilobytes) return kilobytes * 1024 / 1e6;
    }
    throw std::runtime_error("cannot read the memory");
}

// Returns the memory that the process holds now, which is its peak from here on.
double forget_peak_memory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << 5;
    return megabytes("VmRSS:");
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

// A PostgreSQL array of these texts, which hold no quote or backslash. A text without data is NULL.
std::string array_of(const std::vector<std::string_view>& texts) {
    std::string array = "{";
    for (const std::string_view text : texts) {
        if (array.size() > 1) array.push_back(',');
        if (!text.data()) {
            array.append("NULL");
        } else {
            array.append(1, '"').append(text).append(1, '"');
        }
    }
    return array + "}";
}

constexpr std::string_view pooled = "000000000000";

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
            query("list of 200,000 lines", "w_input_list", "dw_list", "", 200'000, 1.3, 2);
        }
        if (wanted("report")) {
            query("report on 100,000 rows", "w_check_print", "dw_1", " where Tbatch_stock.depot_id = '01'", products, 3,
                  0);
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

    static std::string figure_columns(const DocumentKind& kind) {
        return &kind == &stocktake ? "accountqty, oprice, realqty, nprice"
               : &kind == &receipt ? "qty, price"
                                   : "qty, price, cprice";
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
        const std::string figures = figure_columns(kind);
        const std::string values = counted             ? "'1000', '8', '997', '7.5'"
                                   : &kind == &receipt ? "'3', '7.5'"
                                                       : "'3', '7.5', '8'";
        desk_.sql(
            "insert into " + table + "_product (" + key +
            ", serial_no, product_id, name, model, specs, unit, aboutprice, batchno, " + figures +
            ") select 'X', cast(substr(product_id, 2) as integer) - 100000, product_id, name, model, specs, unit, '0', "
            "'000000000000', " +
            values + " from Tproduct" + own_lines + " order by product_id");
        settle();
    }

    double audit(const DocumentKind& kind, int lines) {
        store_document(kind, lines, false);
        desk_.open(kind.audit.name);
        const double time = timed([&] { desk_.click("cb_check"); });
        expect("保存成功!");
        keep_books(kind, lines, false);
        return time;
    }

    double cancel(const DocumentKind& kind, int lines) {
        store_document(kind, lines, true);
        desk_.open(kind.list.name);
        desk_.query_all("cb_query");
        desk_.click("cb_modify");
        const double time = timed([&] { desk_.click("cb_red"); });
        expect("取消审核成功！");
        keep_books(kind, lines, true);
        return time;
    }

    // The stock rows, the header and the lines as the database holds their texts.
    std::string books(const DocumentKind& kind, int lines) {
        const std::string table(kind.table);
        const std::string own = std::string(kind.key) + " = 'X'";
        std::string books;
        const auto add = [&books](Floor::Row row) {
            for (const std::string_view cell : row) books.append(cell.data() ? cell : "NULL").push_back('|');
            books.push_back('\n');
        };
        floor_->prepare(
            "select depot_id, batchno, product_id, qty, price, product_no, validday_date, remark from Tbatch_stock "
            "where product_id <= 'P" +
            std::to_string(100'000 + lines) + "' order by depot_id, product_id, batchno")({}, add);
        floor_->prepare("select stat_flag, revision, oper_person from " + table + " where " + own)({}, add);
        floor_->prepare("select serial_no, product_id, batchno, product_no, product_date, " + figure_columns(kind) +
                        " from " + table + "_product where " + own + " order by serial_no")({}, add);
        return books;
    }

    // The program's books are the ones that every floor must leave.
    void keep_books(const DocumentKind& kind, int lines, bool cancelling) {
        books_[{&kind, lines, cancelling}] = books(kind, lines);
    }

    void check_books(const DocumentKind& kind, int lines, bool cancelling) {
        const std::string left = books(kind, lines);
        const std::string& expected = books_.at({&kind, lines, cancelling});
        if (left != expected) {
            const auto [differs, _] = std::ranges::mismatch(left, expected);
            const auto line = left.rfind('\n', static_cast<std::size_t>(differs - left.begin()));
            throw std::runtime_error("a floor of " + std::string(kind.module) +
                                     " left other books than the program, from: " +
                                     left.substr(line == std::string::npos ? 0 : line + 1, 120));
        }
    }

    static void expect_rows(std::size_t rows, std::size_t expected, const std::string& what) {
        if (rows != expected) {
            throw std::runtime_error(what + ": " + std::to_string(rows) + " rows, not " + std::to_string(expected));
        }
    }

    // What a posting does to the stock rows of one depot, for each line.
    enum class Move {
        in,        // weighs the line's quantity in at its price
        out,       // takes the quantity out, at the row's cost
        back_in,   // weighs the quantity back in at the cost that it went out at
        back_out,  // weighs the quantity back out at its price
        counted,   // replaces the row's figures with those counted
    };
    struct DepotMove {
        const char* depot;
        Move move;
    };

    static std::vector<DepotMove> moves_of(const DocumentKind& kind, bool cancelling) {
        using enum Move;
        if (&kind == &stocktake) return {{"01", counted}};
        if (&kind == &receipt) return {{"01", cancelling ? back_out : in}};
        if (&kind == &issue) return {{"01", cancelling ? back_in : out}};
        if (cancelling) return {{"01", back_in}, {"02", back_out}};
        return {{"01", out}, {"02", in}};
    }

    // How every floor of a posting begins: the validation's select, or the lines' retrieval, and then the locks.
    struct Opening {
        Floor::Statement begin;
        Floor::Statement read_first;
        Floor::Statement lock;

        void start(const std::vector<DepotMove>& moves, bool cancelling) const {
            begin({}, {});
            if (cancelling) read_first({}, {});
            for (const auto& [depot, move] : moves) lock({depot}, {});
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

    Ending ending_of(const std::string& table, const std::string& own, bool cancelling) {
        return {floor_->prepare("update " + table +
                                (cancelling ? " set stat_flag = '0', revision = 1 where " + own +
                                                  " and revision = 0 and stat_flag = '1'"
                                            : " set stat_flag = '1', oper_person = '管理员', createdate = "
                                              "'2024-03-01 09:00:00', revision = 1 where " +
                                                  own + " and revision = 0 and stat_flag = '0'")),
                floor_->prepare("commit"),
                floor_->prepare("insert into Toperlog (userid, module, action, ref_id, amt, remark, logdate) values "
                                "('admin', 'm', 'a', 'X', '0', 'r', '2024-03-01 09:00:00')")};
    }

    // An audit's lines, written by one UPDATE each, which keeps their numbers, since they stand in order. An issue and
    // a transfer write the cost that each line went out at, as the source depot holds it.
    Floor::Statement lines_written(const DocumentKind& kind) {
        const std::string table = std::string(kind.table) + "_product";
        const std::string own = table + "." + std::string(kind.key) + " = 'X'";
        if (&kind == &receipt) {
            return floor_->prepare("update Tinput_product set batchno = '000000000000', serial_no = serial_no where " +
                                   own + " and aboutprice = '0'");
        }
        if (&kind == &stocktake) return floor_->prepare("update Tcheck_product set serial_no = serial_no where " + own);
        return floor_->prepare("update " + table + " set cprice = " + (on_postgres_ ? "trim_scale" : "plain_figure") +
                               "(s.price), serial_no = " + table + ".serial_no from Tbatch_stock s where " + own +
                               " and s.depot_id = '01' and s.batchno = " + table +
                               ".batchno and s.product_id = " + table + ".product_id");
    }

    // On SQLite: each depot's stock is written by one UPDATE … FROM over the lines, which works out its figures inside
    // SQLite with the floor's own functions, and the lines by one UPDATE.
    double floor_of(const DocumentKind& kind, int lines, bool cancelling) {
        store_document(kind, lines, cancelling);
        const std::string table(kind.table);
        const std::string own = std::string(kind.key) + " = 'X'";
        const std::string decimals = std::to_string(desk_.host().globals().gi_price_num);
        const std::vector<DepotMove> moves = moves_of(kind, cancelling);
        const auto weighed = [&](const std::string& qty, const std::string& cost) {
            return "price = weighed_cost(Tbatch_stock.qty, Tbatch_stock.price, " + qty + ", " + cost + ", " + decimals +
                   ")";
        };
        std::vector<Floor::Statement> stock;
        for (const auto& [depot, move] : moves) {
            std::string batch = "l.batchno";
            std::string set;
            std::string also;
            switch (move) {
                case Move::in:
                    batch = "'000000000000'";
                    set = "qty = figure_sum(Tbatch_stock.qty, l.qty), " + weighed("l.qty", "l.price");
                    also = " and l.aboutprice = '0'";
                    break;
                case Move::out: set = "qty = not_below_zero(figure_difference(Tbatch_stock.qty, l.qty))"; break;
                case Move::back_in:
                    set = "qty = not_below_zero(figure_sum(Tbatch_stock.qty, l.qty)), " + weighed("l.qty", "l.cprice");
                    break;
                case Move::back_out:
                    batch = "case when l.aboutprice = '0' then '000000000000' else l.batchno end";
                    set = "qty = not_below_zero(figure_difference(Tbatch_stock.qty, l.qty)), " +
                          weighed("figure_difference('0', l.qty)", "l.price");
                    break;
                case Move::counted:
                    set =
                        "qty = plain_figure(l.realqty), price = plain_figure(l.nprice), product_no = l.product_no, "
                        "validday_date = null";
                    also =
                        " and l.product_date is null and same_figure(Tbatch_stock.qty, l.accountqty) and "
                        "same_figure(Tbatch_stock.price, l.oprice)";
                    break;
            }
            stock.push_back(floor_->prepare("update Tbatch_stock set " + set + " from " + table +
                                            "_product l where l." + own + also + " and Tbatch_stock.depot_id = '" +
                                            depot + "' and Tbatch_stock.batchno = " + batch +
                                            " and Tbatch_stock.product_id = l.product_id"));
        }
        // Before the lock, the stock-take compares its lines with the stock for its questions.
        std::optional<Floor::Statement> questions;
        if (&kind == &stocktake) {
            questions = floor_->prepare("select l.product_id from " + table +
                                        "_product l left join Tbatch_stock s on s.depot_id = '01' and s.batchno = "
                                        "l.batchno and s.product_id = l.product_id where l." +
                                        own +
                                        " and not (same_figure(coalesce(s.qty, '0'), l.accountqty) and "
                                        "same_figure(coalesce(s.price, '0'), l.oprice))");
        }
        const Floor::Statement write_lines = lines_written(kind);
        const Opening opening = opening_of(table, own, cancelling);
        const Ending ending = ending_of(table, own, cancelling);
        const auto all = static_cast<std::size_t>(lines);
        const double time = timed([&] {
            if (!cancelling) opening.read_first({}, {});
            if (questions) expect_rows((*questions)({}, {}), 0, "lines that differ from the stock");
            opening.start(moves, cancelling);
            for (const Floor::Statement& each : stock) expect_rows(each({}, {}), all, "stock rows written");
            expect_rows(ending.header({}, {}), 1, "headers written");
            if (!cancelling) expect_rows(write_lines({}, {}), all, "lines written");
            ending.commit({}, {});
            ending.log({}, {});
        });
        check_books(kind, lines, cancelling);
        return time;
    }

    // A line of "X" as the window holds it. Cells that its kind lacks are empty.
    struct Line {
        std::string id, serial, product, batchno, aboutprice, product_no, product_date;
        std::string qty, price, cprice, accountqty, oprice, realqty, nprice;
    };

    std::vector<Line> lines_of(const DocumentKind& kind) {
        const std::string figures = &kind == &stocktake ? "null, null, null, accountqty, oprice, realqty, nprice"
                                    : &kind == &receipt ? "qty, price, null, null, null, null, null"
                                                        : "qty, price, cprice, null, null, null, null";
        std::vector<Line> lines;
        floor_->prepare("select line_id, serial_no, product_id, batchno, aboutprice, product_no, product_date, " +
                        figures + " from " + std::string(kind.table) + "_product where " + std::string(kind.key) +
                        " = 'X' order by serial_no")({}, [&lines](Floor::Row row) {
            std::array<std::string, 14> cells;
            std::ranges::transform(row, cells.begin(), [](std::string_view cell) { return std::string(cell); });
            auto& [id, serial, product, batchno, aboutprice, product_no, product_date, qty, price, cprice, accountqty,
                   oprice, realqty, nprice] = cells;
            lines.push_back({id, serial, product, batchno, aboutprice, product_no, product_date, qty, price, cprice,
                             accountqty, oprice, realqty, nprice});
        });
        for (std::size_t each = 0; each < lines.size(); ++each) {
            // The floors post to the pooled batch, number the lines as they stand and work out no expiry.
            const Line& line = lines[each];
            if (line.serial != std::to_string(each + 1) || line.aboutprice != "0" || line.batchno != "000000000000" ||
                !line.product_date.empty()) {
                throw std::runtime_error("a line that the floors cannot post: " + line.product);
            }
        }
        return lines;
    }

    // A stock row's figures as the floor has read them.
    struct Held {
        std::string qty;
        std::string price;
        std::string row_id;
    };

    // What a move makes of a row, worked out by the floor's own arithmetic.
    Held moved(Move move, const Held& held, const Line& line) {
        const int decimals = desk_.host().globals().gi_price_num;
        const auto exact = [](std::optional<std::string> figure) {
            if (!figure) throw std::runtime_error("no exact figure");
            return *figure;
        };
        const auto not_below_zero = [](std::string qty) {
            if (figures::negative(qty).value_or(true)) throw std::runtime_error("too little stock");
            return qty;
        };
        switch (move) {
            case Move::in:
                return {exact(figures::sum(held.qty, line.qty)),
                        exact(figures::weighed_cost(held.qty, held.price, line.qty, line.price, decimals))};
            case Move::out: return {not_below_zero(exact(figures::difference(held.qty, line.qty))), held.price};
            case Move::back_in:
                return {not_below_zero(exact(figures::sum(held.qty, line.qty))),
                        exact(figures::weighed_cost(held.qty, held.price, line.qty, line.cprice, decimals))};
            case Move::back_out:
                return {not_below_zero(exact(figures::difference(held.qty, line.qty))),
                        exact(figures::weighed_cost(held.qty, held.price, exact(figures::difference("0", line.qty)),
                                                    line.price, decimals))};
            case Move::counted:
                if (!figures::same(held.qty, line.accountqty).value_or(false) ||
                    !figures::same(held.price, line.oprice).value_or(false)) {
                    throw std::runtime_error("the count differs from the stock");
                }
                return {exact(figures::plain(line.realqty)), exact(figures::plain(line.nprice))};
        }
        return held;
    }

    // The columns of a stock row that a move writes, after qty.
    static std::vector<std::pair<std::string, std::string>> written_by(Move move) {
        if (move == Move::out) return {{"qty", "numeric"}};
        if (move == Move::counted) {
            return {{"qty", "numeric"}, {"price", "numeric"}, {"product_no", "text"}, {"validday_date", "timestamp"}};
        }
        return {{"qty", "numeric"}, {"price", "numeric"}};
    }

    static std::vector<std::string_view> written_cells(Move move, const Held& after, const Line& line) {
        if (move == Move::out) return {after.qty};
        if (move == Move::counted) {
            return {after.qty, after.price, line.product_no.empty() ? std::string_view() : line.product_no, {}};
        }
        return {after.qty, after.price};
    }

    // The column of a line that an audit writes beside serial_no, and the value that it gets.
    static std::optional<std::pair<std::string, std::string>> line_column(const DocumentKind& kind) {
        if (&kind == &stocktake) return {};
        if (&kind == &receipt) return {{"batchno", "text"}};
        return {{"cprice", "numeric"}};
    }

    // On PostgreSQL: each depot's stock rows are read with one statement, worked out here and written with one
    // UPDATE … FROM unnest(…) that finds each where it was read; the lines are written the same way. With
    // `one_at_a_time`, each row is read and written by a statement of its own instead.
    double set_floor_of(const DocumentKind& kind, int lines, bool cancelling, bool one_at_a_time) {
        store_document(kind, lines, cancelling);
        const std::string table(kind.table);
        const std::string own = std::string(kind.key) + " = 'X'";
        const std::vector<Line> document = lines_of(kind);
        const std::vector<DepotMove> moves = moves_of(kind, cancelling);
        std::vector<std::string_view> codes;
        for (const Line& line : document) codes.push_back(line.product);
        const std::string products = array_of(codes);

        const auto read_set = floor_->prepare(
            "select product_id, qty, price, ctid from Tbatch_stock where depot_id = $1 and batchno = "
            "'000000000000' and product_id = any(cast($2 as text[]))");
        const auto read_one = floor_->prepare(
            "select product_id, qty, price, ctid from Tbatch_stock where depot_id = $1 and batchno = "
            "'000000000000' and product_id = $2");
        // The rows of a depot, in the order of the lines.
        const auto read = [&](const char* depot) {
            std::unordered_map<std::string_view, std::size_t> places;
            for (std::size_t each = 0; each < document.size(); ++each) places.emplace(document[each].product, each);
            std::vector<Held> rows(document.size());
            const auto found = [&](Floor::Row row) {
                rows.at(places.at(row[0])) = {std::string(row[1]), std::string(row[2]), std::string(row[3])};
            };
            if (!one_at_a_time) {
                expect_rows(read_set({depot, products.c_str()}, found), document.size(), "stock rows read");
            } else {
                for (const Line& line : document)
                    expect_rows(read_one({depot, line.product.c_str()}, found), 1, "a row");
            }
            return rows;
        };

        std::vector<Floor::Statement> writes;
        for (const auto& [depot, move] : moves) {
            const auto columns = written_by(move);
            std::vector<std::string> set;
            std::vector<std::string> arrays{"cast($1 as tid[])"};
            std::vector<std::string> names{"t"};
            for (const auto& [name, type] : columns) {
                const std::string place = std::to_string(arrays.size() + 1);
                set.push_back(name + " = " + (one_at_a_time ? "cast($" + place + " as " + type + ")" : "u." + name));
                arrays.push_back("cast($" + place + " as " + type + "[])");
                names.push_back(name);
            }
            writes.push_back(floor_->prepare(
                one_at_a_time ? "update Tbatch_stock set " + joined(set, ", ") + " where ctid = cast($1 as tid)"
                              : "update Tbatch_stock set " + joined(set, ", ") + " from unnest(" +
                                    joined(arrays, ", ") + ") as u (" + joined(names, ", ") + ") where ctid = u.t"));
        }
        // One at a time, each line is given its number and the column that the kind writes beside it.
        const auto column = line_column(kind);
        const auto write_lines =
            !one_at_a_time ? lines_written(kind)
                           : floor_->prepare("update " + table + "_product set serial_no = cast($2 as bigint)" +
                                             (column ? ", " + column->first + " = cast($3 as " + column->second + ")"
                                                     : std::string()) +
                                             " where line_id = cast($1 as bigint)");
        const Opening opening = opening_of(table, own, cancelling);
        const Ending ending = ending_of(table, own, cancelling);

        const double time = timed([&] {
            if (!cancelling) opening.read_first({}, {});
            if (&kind == &stocktake) {
                const std::vector<Held> rows = read("01");
                for (std::size_t each = 0; each < rows.size(); ++each) moved(Move::counted, rows[each], document[each]);
            }
            opening.start(moves, cancelling);
            std::vector<std::string> costs_out;
            for (std::size_t step = 0; step < moves.size(); ++step) {
                const auto [depot, move] = moves[step];
                const std::vector<Held> rows = read(depot);
                std::vector<std::vector<std::string_view>> cells(written_by(move).size() + 1);
                std::vector<Held> after;
                after.reserve(rows.size());
                for (std::size_t each = 0; each < rows.size(); ++each) {
                    const Held& moved_row = after.emplace_back(moved(move, rows[each], document[each]));
                    cells[0].push_back(rows[each].row_id);
                    const auto written = written_cells(move, moved_row, document[each]);
                    for (std::size_t at = 0; at < written.size(); ++at) cells[at + 1].push_back(written[at]);
                    if (move == Move::out && one_at_a_time) costs_out.push_back(*figures::plain(rows[each].price));
                }
                if (!one_at_a_time) {
                    std::vector<std::string> arrays;
                    std::ranges::transform(cells, std::back_inserter(arrays), array_of);
                    std::vector<const char*> arguments;
                    for (const std::string& array : arrays) arguments.push_back(array.c_str());
                    expect_rows(writes[step](arguments, {}), rows.size(), "stock rows written");
                } else {
                    for (std::size_t each = 0; each < rows.size(); ++each) {
                        std::vector<const char*> arguments;
                        for (const auto& cell : cells)
                            arguments.push_back(cell[each].data() ? cell[each].data() : nullptr);
                        expect_rows(writes[step](arguments, {}), 1, "a stock row written");
                    }
                }
            }
            expect_rows(ending.header({}, {}), 1, "headers written");
            if (!cancelling) {
                if (!one_at_a_time) {
                    expect_rows(write_lines({}, {}), document.size(), "lines written");
                } else {
                    for (std::size_t each = 0; each < document.size(); ++each) {
                        const char* value = &kind == &stocktake ? nullptr
                                            : &kind == &receipt ? pooled.data()
                                                                : costs_out.at(each).c_str();
                        std::vector<const char*> arguments{document[each].id.c_str(), document[each].serial.c_str()};
                        if (column) arguments.push_back(value);
                        expect_rows(write_lines(arguments, {}), 1, "a line written");
                    }
                }
            }
            ending.commit({}, {});
            ending.log({}, {});
        });
        check_books(kind, lines, cancelling);
        return time;
    }

    void posting(const DocumentKind& kind, bool cancelling) {
        const std::string name = (cancelling ? "cancel audit, " : "audit, ") + std::string(kind.module);
        const auto windows = [&](int lines) { return cancelling ? cancel(kind, lines) : audit(kind, lines); };
        const auto floor = [&](int lines) {
            return on_postgres_ ? set_floor_of(kind, lines, cancelling, false) : floor_of(kind, lines, cancelling);
        };
        const auto [program, base] = in_turn(
            on_postgres_ ? 5 : 11, [&] { return windows(large); }, [&] { return floor(large); });
        const auto [program_most, base_most] = in_turn(
            3, [&] { return windows(most); }, [&] { return floor(most); });
        Times single;
        if (on_postgres_) single = in_turn(1, [&] { return set_floor_of(kind, large, cancelling, true); })[0];
        report(name + ", 20,000 lines", program, base, "floor", 1.5, single);
        report(name + ", 100,000 lines", program_most, base_most, "floor", 0);
        report_growth(name + ", growth to 100,000", program_most, program, "20,000", 5.5);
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
        saved_books_[lines] = saved_books();
        return time;
    }

    std::string workbook(int lines) const { return workbooks_ + "/" + std::to_string(lines) + ".xls"; }

    // The workbook's cells as the bare library reads them, and their products looked up.
    double import_floor(int lines) {
        constexpr std::size_t codes_at_once = 500;
        const std::string columns =
            "product_id, name, model, specs, productarea, unit, useflag, aboutprice, bprice, price, sprice, valid_day";
        std::vector<std::string> places(codes_at_once, "?");
        const auto look_up = floor_->prepare(
            on_postgres_ ? "select " + columns + " from Tproduct where product_id = any(cast($1 as text[]))"
                         : "select " + columns + " from Tproduct where product_id in (" + joined(places, ", ") + ")");
        const auto look_up_one = floor_->prepare("select " + columns + " from Tproduct where product_id = $1");
        return timed([&] {
            const std::vector<std::string> read = workbook_codes(lines);
            if (on_postgres_) {
                const std::string products = array_of({read.begin(), read.end()});
                return expect_rows(look_up({products.c_str()}, {}), read.size(), "products found");
            }
            // On SQLite, many codes to a statement. These codes are all different.
            std::vector<const char*> arguments;
            for (std::size_t code = 0; code < read.size();) {
                const std::size_t count = read.size() - code >= codes_at_once ? codes_at_once : 1;
                arguments.clear();
                for (std::size_t each = code; each < code + count; ++each) arguments.push_back(read[each].c_str());
                expect_rows((count == 1 ? look_up_one : look_up)(arguments, {}), count, "products found");
                code += count;
            }
        });
    }

    std::vector<std::string> workbook_codes(int lines) const {
        const std::string command =
            "/usr/bin/python3 -I -c 'import os, sys, xlrd\n"
            "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
            "columns = [sheet.col_values(column, 1) for column in range(sheet.ncols)]\n"
            "sys.stdout.write(\"\".join(\" \".join(map(str, row)) + \"\\n\" for row in zip(*columns)))\n"
            "sys.stdout.flush()\n"
            "os._exit(0)' " +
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

    // The receipt that a save has stored, but for its number, the moment of its making and the lines' generated ids.
    std::string saved_books() {
        std::string books;
        const auto add = [&books](Floor::Row row) {
            for (const std::string_view cell : row) books.append(cell.data() ? cell : "NULL").push_back('|');
            books.push_back('\n');
        };
        floor_->prepare("select stat_flag, depot_id, depart_id, duty_person, oper_person, amt, revision from Tinput")(
            {}, add);
        floor_->prepare(
            "select input_id = (select input_id from Tinput), serial_no, product_id, name, model, specs, productarea, "
            "unit, aboutprice, batchno, "
            "product_no, product_date, qty, price, bprice from Tinput_product order by serial_no")({}, add);
        return books;
    }

    // Validation, the header and the lines of a new receipt, as the save writes them. On PostgreSQL the lines take
    // their ids from the sequence and go by COPY.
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
            "serial_no, product_id, name, model, specs, unit, aboutprice, batchno, qty, price, bprice, product_date";
        // Each line is 3 at 7.5.
        const std::string amount = std::to_string(lines * 45 / 2) + (lines % 2 == 1 ? ".5" : "");
        const auto begin = floor_->prepare(on_postgres_ ? "begin" : "begin immediate");
        const auto draw_number = floor_->prepare(
            "insert into Tcounter (scope, day, last_drawn) values ('document KI', '2024-03-01', 1) on conflict (scope, "
            "day) do update set last_drawn = Tcounter.last_drawn + 1 returning last_drawn");
        const auto number_taken = floor_->prepare("select 1 from Tinput where input_id = $1");
        const auto write_header = floor_->prepare(
            "insert into Tinput (input_id, stat_flag, depot_id, depart_id, duty_person, oper_person, inputdate, "
            "createdate, amt, revision) values ($1, '0', '01', 'D1', '管理员', '管理员', '2024-03-01 09:00:00', "
            "'2024-03-01 09:00:00', $2, 1)");
        const auto commit = floor_->prepare("commit");
        const auto log = floor_->prepare(
            "insert into Toperlog (userid, module, action, ref_id, amt, remark, logdate) values ('admin', 'm', 'a', "
            "$1, '0', 'r', '2024-03-01 09:00:00')");
        // As the program draws it: the next of the day, in four digits at least.
        const auto number = [&] {
            std::string drawn;
            draw_number({}, [&drawn](Floor::Row row) { drawn = row[0]; });
            const std::string number =
                "KI20240301" + std::string(4 - std::min<std::size_t>(4, drawn.size()), '0') + drawn;
            expect_rows(number_taken({number.c_str()}, {}), 0, "receipts of that number");
            return number;
        };
        const auto all = static_cast<std::size_t>(lines);
        double time = 0;
        if (!on_postgres_) {
            // The products are read with one join over the lines once they are written, in the same unit of work.
            const auto check = floor_->prepare(
                "select p.useflag from Tinput_product l join Tproduct p on p.product_id = l.product_id where "
                "l.input_id = $1");
            // Many rows to a statement, which SQLite steps through once.
            constexpr std::size_t rows_at_once = 50;
            const auto insert_of = [&](std::size_t count) {
                std::vector<std::string> values;
                for (std::size_t each = 0; each < count; ++each)
                    values.emplace_back("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
                return floor_->prepare("insert into Tinput_product (input_id, " + names + ") values " +
                                       joined(values, ", "));
            };
            const auto write_many = insert_of(rows_at_once);
            const auto write_line = insert_of(1);
            time = timed([&] {
                begin({}, {});
                const std::string input_id = number();
                expect_rows(write_header({input_id.c_str(), amount.c_str()}, {}), 1, "headers written");
                std::vector<const char*> arguments;
                for (std::size_t row = 0; row < rows.size();) {
                    const std::size_t count = rows.size() - row >= rows_at_once ? rows_at_once : 1;
                    arguments.clear();
                    for (std::size_t each = row; each < row + count; ++each) {
                        arguments.push_back(input_id.c_str());
                        for (const std::string& cell : rows[each]) arguments.push_back(cell.c_str());
                    }
                    expect_rows((count == 1 ? write_line : write_many)(arguments, {}), count, "lines written");
                    row += count;
                }
                expect_rows(check({input_id.c_str()}, {}), all, "products found");
                commit({}, {});
                log({input_id.c_str()}, {});
            });
        } else {
            std::vector<std::string_view> codes;
            for (const auto& row : rows) codes.emplace_back(row[1]);
            const auto check =
                floor_->prepare("select product_id, useflag from Tproduct where product_id = any(cast($1 as text[]))");
            // The sequence is found once, not again for each id.
            const auto draw_ids = floor_->prepare(
                "with s as materialized (select cast(pg_get_serial_sequence('tinput_product', 'line_id') as regclass) "
                "as sequence) select nextval(s.sequence) from s, generate_series(1, $1)");
            const std::string count = std::to_string(lines);
            time = timed([&] {
                const std::string products = array_of(codes);
                expect_rows(check({products.c_str()}, {}), all, "products found");
                begin({}, {});
                const std::string input_id = number();
                expect_rows(write_header({input_id.c_str(), amount.c_str()}, {}), 1, "headers written");
                std::string data;
                std::size_t row = 0;
                draw_ids({count.c_str()}, [&](Floor::Row id) {
                    data.append(id[0]).append(1, '\t').append(input_id);
                    for (const std::string& cell : rows.at(row++)) data.append(1, '\t').append(cell);
                    data.push_back('\n');
                });
                expect_rows(row, all, "ids drawn");
                expect_rows(floor_->copy("copy Tinput_product (line_id, input_id, " + names + ") from stdin", data),
                            all, "lines written");
                commit({}, {});
                log({input_id.c_str()}, {});
            });
        }
        if (saved_books() != saved_books_.at(lines)) throw std::runtime_error("the save's floor stored other books");
        return time;
    }

    void import_or_save(const std::string& name, bool saving) {
        const auto floor = [&](int lines) { return saving ? save_floor(lines) : import_floor(lines); };
        const auto [program, base] = in_turn(
            on_postgres_ ? 5 : 11, [&] { return import_or_save(large, saving); }, [&] { return floor(large); });
        const auto [program_most, base_most] = in_turn(
            3, [&] { return import_or_save(widest_workbook, saving); }, [&] { return floor(widest_workbook); });
        report(name + ", 20,000 lines", program, base, "floor", 1.2);
        report(name + ", 60,000 lines", program_most, base_most, "floor", 0);
        // The same allowance for each line as for growth to 100,000 lines, which a workbook cannot hold.
        report_growth(name + ", growth to 60,000", program_most, program, "20,000", 5.5 * widest_workbook / most);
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
        const Times edits = repeated(51, edit);
        DataWidget& lines = drawn.control("dw_detail");
        if (lines.get(large / 2 + 50, "qty") != Decimal(5)) throw std::runtime_error("the edits did not land");
        const Times pages = repeated(51, [&] { return frame_after(Qt::Key_PageDown); });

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
        const Times bare_edits = repeated(51, [&] {
            QTest::keyClicks(&bare, "5");
            QApplication::processEvents();
            return bare_frame_after({Qt::Key_Return, Qt::Key_Down});
        });
        if (rows.data(rows.index(large / 2 + 50, rows.qty_column())).toString() != "5") {
            throw std::runtime_error("the bare edits did not land: " +
                                     rows.data(rows.index(large / 2, rows.qty_column())).toString().toStdString() +
                                     " " + std::to_string(bare.currentIndex().row()));
        }
        const Times bare_pages = repeated(51, [&] { return bare_frame_after({Qt::Key_PageDown}); });
        report("one edit among 20,000 lines, drawn", edits, bare_edits, "QTableView", 2);
        report("one page of scrolling, drawn", pages, bare_pages, "QTableView", 2);
    }

    void audit_among_many() {
        const auto measure = [this] { return repeated(31, [this] { return audit(receipt, 10); }); };
        desk_.sql("delete from Tinput; delete from Tinput_product");
        const Times alone = measure();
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

    // Drawn, from the query dialog's OK to the painted grid, beside a bare select that keeps its values, in turn. The
    // list must show at least `rows`, and as many as the bare select gives. Memory is what each side's peak adds to
    // what the process held before it. The floor's connection lives from round to round, and SQLite's page cache with
    // it; each round of the program has a new workstation, whose cache is first filled by the same select, as a
    // workstation's is after a while. So neither side counts the cache, nor the program its workstation.
    void query(const std::string& name, std::string_view window, std::string_view grid, const std::string& where,
               int rows, double limit, double memory_limit) {
        // The page caches of the bench's own connections hold what setting up has written.
        if (!on_postgres_) {
            desk_.sql("pragma shrink_memory");
            floor_->prepare("pragma shrink_memory")({}, {});
        }
        std::string select;
        {
            Desk drawn(widgets_, database_);
            drawn.open(window);
            const Definition& definition = drawn.control(grid).definition();
            select = definition.select_text() + where + " order by " + definition.order_by;
            drawn.close_all();
        }
        const auto counted =
            static_cast<std::size_t>(std::stoi(desk_.sql("select count(*) from (" + select + ") as q").front()));
        if (std::cmp_less(counted, rows))
            throw std::runtime_error(name + ": only " + std::to_string(counted) + " rows");
        Times program_memory;
        Times floor_memory;
        const auto program = [&] {
            Desk drawn(widgets_, database_);
            if (!on_postgres_) drawn.host().sqlca().select(select, {}, {});
            const double before = forget_peak_memory();
            drawn.open(window);
            Clock::time_point start;
            drawn.in_dialog = [&](Window& /*dialog*/) {
                drawn.click("cb_ok");
                start = Clock::now();
            };
            drawn.click("cb_query");
            widgets_.view_of(drawn.top());
            const double elapsed = milliseconds_since(start);
            program_memory.push_back(megabytes("VmHWM:") - before);
            expect_rows(static_cast<std::size_t>(drawn.control(grid).rowcount()), counted, name + ", rows shown");
            drawn.close_all();
            return elapsed;
        };
        const auto floor = [&] {
            const double before = forget_peak_memory();
            std::optional<Kept> kept;
            const double elapsed = timed([&] { kept = floor_->keep(select); });
            floor_memory.push_back(megabytes("VmHWM:") - before);
            expect_rows(kept->rows, counted, name + ", rows kept");
            return elapsed;
        };
        if (!on_postgres_) floor_->keep(select);
        const auto [program_times, floor_times] = in_turn(5, program, floor);
        report(name, program_times, floor_times, "floor", limit);
        if (memory_limit == 0) return;
        std::printf("%-46s %9.1f MB  %-10s %9.1f MB  %5.2f x", (name + ", memory").c_str(), median(program_memory),
                    "floor", median(floor_memory), median(program_memory) / median(floor_memory));
        std::printf("  at most %.1f%s", memory_limit,
                    median(program_memory) / median(floor_memory) <= memory_limit ? "" : "  MISSED");
        std::printf("\n");
        std::fflush(stdout);
    }

    std::string database_;
    std::string workbooks_;
    std::unique_ptr<test::Hands> hands_ = test::make_plain_hands();
    test::WidgetHands widgets_;
    Desk desk_{*hands_, database_};
    std::unique_ptr<Floor> floor_ = Floor::open(database_);
    bool on_postgres_;
    // What the program's postings left, by kind, size and direction.
    std::map<std::tuple<const DocumentKind*, int, bool>, std::string> books_;
    std::map<int, std::string> saved_books_;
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
