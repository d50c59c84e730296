// The same random documents posted on SQLite, where the program works out every row, and on PostgreSQL, where the
// server does: the stock rows, the lines, the headers, the log, the notices and the status line must come out the
// same, text for text. The figures go to the edges of 34 digits, and the costs come near half a unit of their last
// decimal, where an arithmetic of fewer digits or another rounding writes another figure.

#include <random>

#include "module/issue/issue.h"
#include "module/receipt/receipt.h"
#include "module/stocktake/stocktake.h"
#include "module/transfer/transfer.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

// A figure's text as a clerk or another program may have stored it.
class Figures {
public:
    explicit Figures(unsigned seed) : random_(seed) {}

    int below(int limit) { return static_cast<int>(random_() % static_cast<unsigned>(limit)); }

    std::string digits(int count) {
        std::string text;
        for (int each = 0; each < count; ++each) text += static_cast<char>('0' + below(10));
        return text;
    }

    // Positive, of up to 34 significant digits, with some of them decimals.
    std::string positive() {
        const int all = below(4) == 0 ? 34 : 1 + below(below(2) == 0 ? 6 : 34);
        const int decimals = below(std::min(all, 20) + 1);
        std::string text = "1" + digits(all - 1);
        if (decimals > 0) text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
        return text.front() == '.' ? "0" + text : text;
    }

    std::string any() {
        switch (below(6)) {
            case 0: return "0";
            case 1: return "-" + positive();
            default: return positive();
        }
    }

private:
    std::mt19937 random_;
};

// A stock row and a line of a document in one depot, on the same product.
struct Case {
    std::string held_qty;
    std::string held_price;
    bool has_row = true;
    std::string qty;
    std::string price;
};

// Rows whose weighted costs lie near half a cent, or are otherwise hard, beside rows drawn at random.
Case drawn_case(Figures& figures) {
    switch (figures.below(12)) {
        // The program's quotient of 34 digits lies below the half cent, PostgreSQL's of 16 digits on it.
        case 0: return {"0.0001", "12.3449", true, "249999998.9999", "12.345"};
        // Exactly on a half cent, which goes away from zero.
        case 1: return {"1", "2.004", true, "1", "2.006"};
        // A hair beside a half cent, far beyond what 16 digits see.
        case 2: return {"1", "2.004", true, "1.000000000000000000000000000001", "2.006"};
        case 3: return {"-1", "2.004", true, "2.000000000000000000000000000001", "2.0045"};
        // Quantities that sum to 0, and a row in the red.
        case 4: return {"-" + std::to_string(1 + figures.below(9)), figures.positive(), true, "", figures.positive()};
        // Products beyond 34 digits.
        case 5:
            return {"9" + figures.digits(20) + "." + figures.digits(13),
                    "7" + figures.digits(15) + "." + figures.digits(18), true, figures.positive(),
                    "3." + figures.digits(33)};
        case 6: return {"", "", false, figures.positive(), figures.positive()};
        case 7: return {figures.any(), "0", true, figures.positive(), "0"};
        // A sum of 35 digits, which is refused, and rows that another program left without figures.
        case 8: return {"1" + figures.digits(33), "1", true, "0.5", "1"};
        case 9: return {"", figures.positive(), true, figures.positive(), figures.positive()};
        case 10: return {figures.positive(), "", true, figures.positive(), figures.positive()};
        default:
            return {figures.any(), figures.any(), true, figures.positive(),
                    figures.below(3) == 0 ? "0" : figures.positive()};
    }
}

std::string literal(const std::string& text) {
    return text.empty() ? "null" : "'" + text + "'";
}

class SameFigures : public testing::Test {
protected:
    std::unique_ptr<Hands> hands = make_plain_hands();
    Desk sqlite{*hands};
    Desk postgres{*hands, named_database()};
    std::vector<Desk*> desks{&sqlite, &postgres};

    void SetUp() override { ASSERT_TRUE(named_database()) << "run this with STOCKBOOK_DATABASE naming PostgreSQL"; }

    void on_both(const std::string& sql) {
        for (Desk* desk : desks) desk->sql(sql);
    }

    // What each database holds, every figure as the text that it stores.
    static std::vector<std::string> books(Desk& desk, const DocumentKind& kind) {
        std::vector<std::string> texts;
        const std::string table(kind.table);
        const auto add = [&](const std::string& sql) {
            for (std::string& row : desk.sql(sql)) texts.push_back(std::move(row));
        };
        add("select depot_id, batchno, product_id, cast(qty as text), cast(price as text), product_no, "
            "cast(validday_date as text), remark from Tbatch_stock order by depot_id, product_id, batchno");
        add("select stat_flag, revision, oper_person from " + table);
        const std::string figures = &kind == &stocktake ? "accountqty, oprice, realqty, nprice"
                                    : &kind == &receipt ? "qty, price"
                                                        : "qty, price, cprice";
        std::string cast_figures;
        for (std::size_t at = 0; at < figures.size();) {
            const std::size_t end = std::min(figures.find(", ", at), figures.size());
            cast_figures += ", cast(" + figures.substr(at, end - at) + " as text)";
            at = end + 2;
        }
        add("select serial_no, product_id, batchno, product_no" + cast_figures + " from " + table +
            "_product order by serial_no");
        add("select userid, module, action, ref_id, cast(amt as text) from Toperlog order by id");
        return texts;
    }

    // Presses the button of the window on both, and compares what they said and what they hold.
    void press_on_both(const DocumentKind& kind, bool cancelling, const std::string& about) {
        std::vector<std::vector<std::string>> seen;
        for (Desk* desk : desks) {
            desk->said.clear();
            desk->host().desktop().status("");
            if (!cancelling) {
                desk->open(kind.audit.name);
                desk->click("cb_check");
            } else {
                desk->open(kind.list.name);
                desk->query_all("cb_query");
                desk->click("cb_modify");
                desk->click("cb_red");
            }
            std::vector<std::string> outcome = desk->said;
            outcome.push_back("status: " + desk->status());
            for (std::string& text : books(*desk, kind)) outcome.push_back(std::move(text));
            seen.push_back(std::move(outcome));
            desk->close_all();
        }
        EXPECT_EQ(seen[0], seen[1]) << about;
    }
};

// Each kind's documents in turn: lines of pooled products and of products kept by batch, with stock rows missing or
// not, expiries on and off the calendar, below zero allowed or not; each document audited, and cancelled where that
// went through.
TEST_F(SameFigures, PostingsAndTheirCancelledAudits) {
    Figures figures(20240301);
    for (const DocumentKind* kind : {&receipt, &issue, &transfer}) {
        const std::string table(kind->table);
        const std::string key(kind->key);
        const bool outgoing = kind != &receipt;
        for (int document = 0; document < 80; ++document) {
            on_both("delete from Tbatch_stock; delete from " + table + "; delete from " + table +
                    "_product; delete from Toperlog; delete from Tproduct");
            const bool may_go_negative = figures.below(3) == 0;
            for (Desk* desk : desks) desk->host().globals().gb_allow_nill = may_go_negative;
            std::string about = std::string(kind->module) + " document " + std::to_string(document) +
                                (may_go_negative ? ", below zero allowed" : "");
            const int lines = 1 + figures.below(5);
            for (int line = 1; line <= lines; ++line) {
                const std::string product = "P" + std::to_string(line);
                const bool by_batch = outgoing && figures.below(4) == 0;
                const std::string batch = by_batch ? "B" + std::to_string(line) : "000000000000";
                const char* shelf_lives[] = {"null", "30", "4000000"};
                on_both("insert into Tproduct (product_id, name, aboutprice, useflag, valid_day) values ('" + product +
                        "', '螺丝', '" + (by_batch ? "1" : "0") + "', 'y', " + shelf_lives[figures.below(3)] + ")");
                Case drawn = drawn_case(figures);
                if (drawn.qty.empty()) drawn.qty = drawn.held_qty.substr(1);
                const auto row = [&](const std::string& depot, const std::string& qty, const std::string& price) {
                    on_both("insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values ('" + depot +
                            "', '" + batch + "', '" + product + "', " + literal(qty) + ", " + literal(price) + ")");
                };
                // The row that the audit weighs: a receipt's, or a transfer's destination; an issue's is its source.
                if (drawn.has_row) row(kind == &transfer ? "02" : "01", drawn.held_qty, drawn.held_price);
                if (kind == &transfer && figures.below(5) != 0) {
                    row("01", figures.below(3) == 0 ? figures.any() : "1" + figures.digits(12), figures.positive());
                }
                const std::string cost =
                    outgoing ? ", " + literal(figures.below(4) == 0 ? "" : figures.positive()) : "";
                on_both("insert into " + table + "_product (" + key +
                        ", serial_no, product_id, aboutprice, batchno, product_no, product_date, qty, price" +
                        (outgoing ? ", cprice" : "") + ") values ('K1', " + std::to_string(line) + ", '" + product +
                        "', '" + (by_batch ? "1" : "0") + "', '" + (outgoing ? batch : std::to_string(line)) + "', 'N" +
                        std::to_string(line) + "', '2024-01-0" + std::to_string(line) + "', " + literal(drawn.qty) +
                        ", " + literal(drawn.price) + cost + ")");
                about += "\n" + product + (by_batch ? " by batch" : "") + ": " + drawn.held_qty + " at " +
                         drawn.held_price + ", moved " + drawn.qty + " at " + drawn.price;
            }
            on_both("insert into " + table + " (" + key + ", stat_flag, " +
                    (kind == &transfer ? "sdepot_id, ddepot_id" : "depot_id, depart_id") +
                    ", duty_person, oper_person, amt) values ('K1', '0', " +
                    (kind == &transfer ? "'01', '02'" : "'01', 'D1'") + ", '张三', '张三', '1')");
            press_on_both(*kind, false, about);
            if (sqlite.sql("select stat_flag from " + table) == std::vector<std::string>{"1"}) {
                press_on_both(*kind, true, about);
            }
        }
    }
}

// Stock-takes of lines with book stock, some of it no longer as the books had it, and of pooled goods that the books
// do not know; now and then goods kept by batch that get a batch of their own.
TEST_F(SameFigures, StockTakes) {
    Figures figures(20240302);
    for (int document = 0; document < 60; ++document) {
        on_both(
            "delete from Tbatch_stock; delete from Tcheck; delete from Tcheck_product; delete from Toperlog; "
            "delete from Tproduct");
        std::string about = "stock-take " + std::to_string(document);
        const int lines = 1 + figures.below(5);
        for (int line = 1; line <= lines; ++line) {
            const std::string product = "P" + std::to_string(line);
            const bool by_batch = figures.below(3) == 0;
            const bool book_stock = figures.below(4) != 0;
            const bool opens = !book_stock && by_batch && figures.below(3) == 0;
            const char* shelf_lives[] = {"null", "30", "4000000"};
            on_both("insert into Tproduct (product_id, name, aboutprice, useflag, valid_day) values ('" + product +
                    "', '螺丝', '" + (by_batch && (book_stock || opens) ? "1" : "0") + "', 'y', " +
                    shelf_lives[figures.below(3)] + ")");
            const std::string batch = book_stock && by_batch ? "B" + std::to_string(line) : "000000000000";
            const std::string book_qty = book_stock ? figures.any() : "0";
            const std::string book_cost = book_stock ? figures.positive() : "0";
            if (book_stock || figures.below(2) == 0) {
                const bool as_booked = figures.below(6) != 0;
                on_both("insert into Tbatch_stock (depot_id, batchno, product_id, qty, price, remark) values ('01', '" +
                        batch + "', '" + product + "', " + literal(as_booked ? book_qty : figures.any()) + ", " +
                        literal(as_booked || figures.below(2) == 0 ? book_cost : figures.positive()) + ", '旧')");
            }
            const std::string counted = figures.below(3) == 0 ? "0" : figures.positive();
            const std::string cost = figures.below(4) == 0 ? "0" : figures.positive();
            on_both(
                "insert into Tcheck_product (check_id, serial_no, product_id, aboutprice, batchno, product_no, "
                "product_date, accountqty, oprice, realqty, nprice) values ('K1', " +
                std::to_string(line) + ", '" + product + "', '" + (by_batch && (book_stock || opens) ? "1" : "0") +
                "', '" + (book_stock ? batch : std::to_string(line)) + "', 'N" + std::to_string(line) +
                "', '2024-01-0" + std::to_string(line) + "', " + literal(book_qty) + ", " + literal(book_cost) + ", " +
                literal(counted) + ", " + literal(cost) + ")");
            about += "\n" + product + (book_stock ? " booked " + book_qty + " at " + book_cost : " unbooked") +
                     (opens ? " opens a batch" : "") + ", counted " + counted + " at " + cost;
        }
        on_both(
            "insert into Tcheck (check_id, stat_flag, depot_id, check_serial, start_date, duty_person, "
            "oper_person, amt) values ('K1', '0', '01', '1', '2024-02-01 08:00:00', '张三', '张三', '1')");
        press_on_both(stocktake, false, about);
    }
}

}  // namespace
}  // namespace stockbook::test
