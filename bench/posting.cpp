// The audits and cancelled audits of documents of 20,000 and 200,000 lines, beside floors that do the same durable work
// inside the database: each depot's stock written by one UPDATE … FROM over the stored lines.

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "bench.h"
#include "module/issue/issue.h"
#include "module/module.h"
#include "module/receipt/receipt.h"
#include "module/stocktake/stocktake.h"
#include "module/transfer/transfer.h"

namespace stockbook::bench {
namespace {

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

std::vector<DepotMove> moves_of(const DocumentKind& kind, bool cancelling) {
    using enum Move;
    if (&kind == &stocktake) return {{"01", counted}};
    if (&kind == &receipt) return {{"01", cancelling ? back_out : in}};
    if (&kind == &issue) return {{"01", cancelling ? back_in : out}};
    if (cancelling) return {{"01", back_in}, {"02", back_out}};
    return {{"01", out}, {"02", in}};
}

// A posting's arithmetic in a floor's statements: on SQLite by the functions that the floor registers, which use the
// decimal library and fail the statement where a figure is not exact or a quantity falls below zero; on PostgreSQL by
// the server's numeric where that is exact, by the schema's function for a cost that it cannot round as the decimal
// library does, and with a quantity that would fall below zero, or that has more than 34 digits, leaving its row
// unwritten, so that the count of rows written fails the work.
class Arithmetic {
public:
    Arithmetic(bool on_postgres, int decimals) : server_(on_postgres), decimals_(std::to_string(decimals)) {}

    std::string sum(const std::string& a, const std::string& b) const {
        return server_ ? "trim_scale(" + a + " + " + b + ")" : "figure_sum(" + a + ", " + b + ")";
    }
    std::string difference(const std::string& a, const std::string& b) const {
        return server_ ? "trim_scale(" + a + " - " + b + ")" : "figure_difference(" + a + ", " + b + ")";
    }
    std::string negated(const std::string& a) const { return server_ ? "(-" + a + ")" : difference("'0'", a); }
    // The cost of `qty` at `cost` with `in_qty` at `in_cost` weighed in, each product, their sum and their quotient
    // taken to 34 digits and then to the cost's decimals, halves away from zero. On PostgreSQL the server's quotient
    // serves where it lies inside its rounded value by more than those 34 digits can move it.
    std::string weighed(const std::string& qty, const std::string& cost, const std::string& in_qty,
                        const std::string& in_cost) const {
        if (!server_)
            return "weighed_cost(" + qty + ", " + cost + ", " + in_qty + ", " + in_cost + ", " + decimals_ + ")";
        const std::string worth = "(" + qty + " * " + cost + " + " + in_qty + " * " + in_cost + ")";
        const std::string total = "(" + qty + " + " + in_qty + ")";
        const std::string rounded = "round(" + worth + " / " + total + ", " + decimals_ + ")";
        return "case when " + total + " = 0 then 0 when abs(" + worth + " - " + rounded + " * " + total +
               ") + 1e-31 * (abs(" + qty + " * " + cost + ") + abs(" + in_qty + " * " + in_cost + ")) < " + half_ +
               " * abs(" + total + ") then trim_scale(" + rounded + ") else stock_weighed_cost(" + qty + ", " + cost +
               ", " + in_qty + ", " + in_cost + ", " + decimals_ + ") end";
    }
    std::string plain(const std::string& a) const { return (server_ ? "trim_scale(" : "plain_figure(") + a + ")"; }
    std::string same(const std::string& a, const std::string& b) const {
        return server_ ? a + " = " + b : "same_figure(" + a + ", " + b + ")";
    }
    std::string above_zero(const std::string& a) const { return server_ ? a + " > 0" : "figure_above_zero(" + a + ")"; }
    std::string not_negative(const std::string& a) const {
        return server_ ? a + " >= 0" : "figure_not_negative(" + a + ")";
    }
    // A quantity that must not fall below zero, and what the statement's condition adds for it.
    std::string left(const std::string& a) const { return server_ ? a : "not_below_zero(" + a + ")"; }
    std::string left_condition(const std::string& a) const {
        return server_ ? exact_condition(a) + " and " + a + " >= 0" : "";
    }
    // A sum of quantities that must be exact.
    std::string exact_condition(const std::string& a) const {
        return server_ ? " and length(btrim(replace(abs(" + a + ")::text, '.', ''), '0')) <= 34" : "";
    }

private:
    bool server_;
    std::string decimals_;
    std::string half_ = "0." + std::string(static_cast<std::size_t>(std::stoi(decimals_)), '0') + "5";
};

class Posting {
public:
    Posting(Bench& bench, const DocumentKind& kind, bool cancelling)
        : bench_(bench),
          kind_(kind),
          cancelling_(cancelling),
          table_(kind.table),
          own_(std::string(kind.key) + " = 'X'") {}

    void run() {
        const std::string name = (cancelling_ ? "cancel audit, " : "audit, ") + std::string(kind_.module);
        const auto turns = [&](int rounds, int lines) {
            return in_turn(
                rounds, [&] { return by_program(lines); }, [&] { return by_floor(lines); });
        };
        const auto [program, floor] = turns(Bench::common_rounds, large);
        const auto [program_most, floor_most] = turns(Bench::largest_rounds, most);
        // Every posting on PostgreSQL is done where the rows are; on SQLite the cancelled receipt reads nothing twice.
        const bool held_close = bench_.on_postgres || (cancelling_ && &kind_ == &receipt);
        report(name + ", 20,000 lines", program, floor, "floor", held_close ? 1.3 : 1.4);
        report(name + ", 200,000 lines", program_most, floor_most, "floor", 0);
        report_growth(name + ", growth to 200,000", program_most, program, floor_most, floor, 1.1);
    }

    // The window's button, from the press to the notice.
    double by_program(int lines) {
        store_document(lines);
        test::Desk& desk = bench_.desk;
        double time = 0;
        if (!cancelling_) {
            desk.open(kind_.audit.name);
            time = timed([&] { desk.click("cb_check"); });
            bench_.expect("保存成功!");
        } else {
            desk.open(kind_.list.name);
            desk.query_all("cb_query");
            desk.click("cb_modify");
            time = timed([&] { desk.click("cb_red"); });
            bench_.expect("取消审核成功！");
        }
        books_[lines] = books(lines);
        return time;
    }

private:
    void store_document(int lines) { bench_.store_document(kind_, lines, cancelling_); }

    // The stock rows, the header, the lines and the log as the database holds their texts.
    std::string books(int lines) {
        return bench_.texts(
                   "select depot_id, batchno, product_id, qty, price, product_no, validday_date, remark from "
                   "Tbatch_stock where product_id <= 'P" +
                   std::to_string(100'000 + lines) + "' order by depot_id, product_id, batchno") +
               bench_.texts("select stat_flag, revision, oper_person from " + table_ + " where " + own_) +
               bench_.texts("select serial_no, product_id, batchno, product_no, product_date, " +
                            Bench::figure_columns(kind_) + " from " + table_ + "_product where " + own_ +
                            " order by serial_no") +
               bench_.texts("select userid, module, action, ref_id, amt, remark from Toperlog order by id");
    }

    // The right to the action, the lines' products and figures by the rules of the kind; then under the depots' locks
    // their flags, each depot's stock, the header, the lines and the log, and the COMMIT. A stock-take's update meets
    // every line's row with the line's book figures, or the count of rows written fails it.
    double by_floor(int lines) {
        store_document(lines);
        Floor& floor = *bench_.floor;
        const bool server = bench_.on_postgres;
        const bool counting = &kind_ == &stocktake;
        const Arithmetic figures(server, bench_.desk.host().globals().gi_price_num);
        const std::string line_table = table_ + "_product";
        const std::string line_own = "l." + own_;

        const auto right =
            floor.prepare("select 1 from Tright where userid = 'admin' and module = '" + std::string(kind_.module) +
                          "' and name = '" + (cancelling_ ? "red" : "update") + "'");
        const std::string rules = counting ? "l.realqty is not null and " + figures.not_negative("l.nprice")
                                           : figures.above_zero("l.qty") + " and " + figures.not_negative("l.price");
        const auto lines_by_rules = floor.prepare(
            "select count(*) from " + line_table + " l join Tproduct p on p.product_id = l.product_id where " +
            line_own + " and p.useflag is distinct from 'n' and " + rules +
            " and (l.aboutprice is distinct from '1' or l.product_date is not null)");
        const auto begin = floor.prepare(server ? "begin" : "begin immediate");
        const auto lock = floor.prepare(std::string("select coalesce(check_flag, '') from Tdepot where depot_id = $1") +
                                        (server ? " for update" : ""));

        const std::vector<DepotMove> moves = moves_of(kind_, cancelling_);
        std::vector<Floor::Statement> stock;
        const std::string held = "Tbatch_stock.";
        for (const auto& [depot, move] : moves) {
            std::string batch = "l.batchno";
            std::string set;
            std::string also;
            switch (move) {
                case Move::in:
                    batch = "'000000000000'";
                    set = "qty = " + figures.sum(held + "qty", "l.qty") +
                          ", price = " + figures.weighed(held + "qty", held + "price", "l.qty", "l.price");
                    also = " and l.aboutprice = '0'" + figures.exact_condition(held + "qty + l.qty");
                    break;
                case Move::out:
                    set = "qty = " + figures.left(figures.difference(held + "qty", "l.qty"));
                    also = figures.left_condition(held + "qty - l.qty");
                    break;
                case Move::back_in:
                    set = "qty = " + figures.left(figures.sum(held + "qty", "l.qty")) +
                          ", price = " + figures.weighed(held + "qty", held + "price", "l.qty", "l.cprice");
                    also = figures.left_condition(held + "qty + l.qty");
                    break;
                case Move::back_out:
                    batch = "case when l.aboutprice = '0' then '000000000000' else l.batchno end";
                    set = "qty = " + figures.left(figures.difference(held + "qty", "l.qty")) + ", price = " +
                          figures.weighed(held + "qty", held + "price", figures.negated("l.qty"), "l.price");
                    also = figures.left_condition(held + "qty - l.qty");
                    break;
                case Move::counted:
                    set = "qty = " + figures.plain("l.realqty") + ", price = " + figures.plain("l.nprice") +
                          ", product_no = l.product_no, validday_date = null";
                    also = " and l.product_date is null and " + figures.same(held + "qty", "l.accountqty") + " and " +
                           figures.same(held + "price", "l.oprice");
                    break;
            }
            stock.push_back(floor.prepare("update Tbatch_stock set " + set + " from " + line_table + " l where " +
                                          line_own + also + " and Tbatch_stock.depot_id = '" + depot +
                                          "' and Tbatch_stock.batchno = " + batch +
                                          " and Tbatch_stock.product_id = l.product_id"));
        }
        const auto header = floor.prepare(
            "update " + table_ +
            (cancelling_ ? " set stat_flag = '0', revision = 1 where " + own_ + " and revision = 0 and stat_flag = '1'"
                         : " set stat_flag = '1', oper_person = '管理员', createdate = '2024-03-01 09:00:00', "
                           "revision = 1 where " +
                               own_ + " and revision = 0 and stat_flag = '0'"));
        // The lines keep their numbers, since they stand in order, and a stock-take writes nothing else of them. A
        // receipt gives its pooled lines the pooled batch. An issue and a transfer write the cost that each line went
        // out at, as the source depot holds it, where the line holds another.
        const std::string line_is = line_table + "." + own_;
        const std::string cost_held = line_table + ".cprice";
        std::optional<Floor::Statement> write_lines;
        if (&kind_ == &receipt) {
            write_lines = floor.prepare("update Tinput_product set batchno = '000000000000' where " + line_is +
                                        " and aboutprice = '0' and batchno is distinct from '000000000000'");
        } else if (!counting) {
            write_lines = floor.prepare("update " + line_table + " set cprice = " + figures.plain("s.price") +
                                        " from Tbatch_stock s where " + line_is +
                                        " and s.depot_id = '01' and s.batchno = " + line_table +
                                        ".batchno and s.product_id = " + line_table + ".product_id and (" + cost_held +
                                        " is null or not " + figures.same(cost_held, "s.price") + ")");
        }
        const auto log = floor.prepare(
            "insert into Toperlog (userid, module, action, ref_id, amt, remark, logdate) select 'admin', '" +
            std::string(kind_.module) + "', '" + (cancelling_ ? "取消审核" : "审核") + "', " + std::string(kind_.key) +
            ", amt, '', '2024-03-01 09:00:00' from " + table_ + " where " + own_);
        const auto commit = floor.prepare("commit");

        const auto all = static_cast<std::size_t>(lines);
        const double time = timed([&] {
            expect_rows(right({}, {}), 1, "rights");
            if (!cancelling_) expect_rows(std::stoul(single_value(lines_by_rules)), all, "lines by the rules");
            begin({}, {});
            for (const auto& [depot, move] : moves) {
                if (single_value(lock, {depot}) == (counting ? "n" : "y"))
                    throw std::runtime_error("the depot may not be posted to");
            }
            for (const Floor::Statement& each : stock) expect_rows(each({}, {}), all, "stock rows written");
            expect_rows(header({}, {}), 1, "headers written");
            // The receipt's lines all change; those of an issue and a transfer hold the cost that they go out at.
            if (!cancelling_ && write_lines) {
                expect_rows((*write_lines)({}, {}), &kind_ == &receipt ? all : 0, "lines written");
            }
            expect_rows(log({}, {}), 1, "entries in the log");
            commit({}, {});
        });
        const std::string left = books(lines);
        const std::string& expected = books_.at(lines);
        if (left != expected) {
            const auto [differs, _] = std::ranges::mismatch(left, expected);
            const auto line = left.rfind('\n', static_cast<std::size_t>(differs - left.begin()));
            throw std::runtime_error("a floor of " + std::string(kind_.module) +
                                     " left other books than the program, from: " +
                                     left.substr(line == std::string::npos ? 0 : line + 1, 120));
        }
        return time;
    }

    Bench& bench_;
    const DocumentKind& kind_;
    bool cancelling_;
    std::string table_;
    std::string own_;
    // What the program left, by the number of lines.
    std::map<int, std::string> books_;
};

}  // namespace

void postings(Bench& bench) {
    for (const DocumentKind* kind : document_kinds()) {
        if (!bench.postings_of.empty() && std::ranges::count(bench.postings_of, kind->module) == 0) continue;
        Posting(bench, *kind, false).run();
        if (kind->reversible) Posting(bench, *kind, true).run();
    }
}

// The same receipt's audit once the books hold 100,000 other documents.
void audit_among_many(Bench& bench) {
    Posting audit(bench, receipt, false);
    const auto measure = [&] { return repeated(31, [&] { return audit.by_program(10); }); };
    bench.desk.sql("delete from Tinput; delete from Tinput_product");
    const Times alone = measure();
    bench.make_many_receipts();
    report_apart("audit of 10 lines among 100,000 documents", measure(), alone, "alone", 1.5);
    bench.desk.close_all();
}

}  // namespace stockbook::bench
