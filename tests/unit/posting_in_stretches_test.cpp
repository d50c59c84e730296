// A posting of more lines than one stretch takes meets each row as the stretches before it left it: a row that an
// earlier stretch weighed or made is read again, as written, by the later stretch that posts to it; and a statement
// that fails in a later stretch takes back what the earlier ones wrote and showed. STOCKBOOK_DATABASE names the
// database.

#include "module/stock/stock.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class PostingInStretches : public testing::Test {
protected:
    std::unique_ptr<Hands> hands = make_plain_hands();
    Desk desk{*hands, named_database()};
};

TEST_F(PostingInStretches, ALaterStretchMeetsTheRowsAsTheEarlierOnesLeftThem) {
    desk.sql(
        "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values "
        "('01', '000000000000', 'P1', '10', '2')");
    const auto row = [](const std::string& product) { return StockKey{"01", Value(pooled_batch), Value(product)}; };
    // Line 0 weighs into P1, line 1 makes P2, the lines between make a row each; the last two lines, in the second
    // stretch, post to P2 and P1 again.
    const std::size_t lines = rows_a_stretch + 2;
    std::vector<StockKey> keys;
    std::vector<Holding> posted;
    keys.push_back(row("P1"));
    posted.push_back({Decimal(10), Decimal(4)});
    keys.push_back(row("P2"));
    posted.push_back({Decimal(4), Decimal(5)});
    for (std::size_t each = 2; each < lines - 2; ++each) {
        keys.push_back(row("Q" + std::to_string(each)));
        posted.push_back({Decimal(1), Decimal(1)});
    }
    keys.push_back(row("P2"));
    posted.push_back({Decimal(4), Decimal(7)});
    keys.push_back(row("P1"));
    posted.push_back({Decimal(20), Decimal(6)});

    Stock stock(desk.host());
    stock.post(keys, [&](std::size_t line) { stock.add(keys[line], posted[line], {"入库"}); });

    // P1: 10 at 2 and 10 at 4 make 20 at 3, and 20 at 6 more make 40 at 4.5. P2: made as 4 at 5, then 4 at 7 make 8
    // at 6.
    EXPECT_EQ(
        desk.sql("select product_id, qty, price from Tbatch_stock where product_id like 'P%' order by product_id"),
        (Texts{"P1|40|4.5", "P2|8|6"}));
    EXPECT_EQ(desk.sql("select count(*), sum(qty) from Tbatch_stock where product_id like 'Q%'"),
              (Texts{std::to_string(lines - 4) + "|" + std::to_string(lines - 4)}));
}

// A receipt of a stretch and two lines, stored but not audited: line 1 a product whose lines are batches of their own,
// drawn as the line is posted, lines 2 to 10,001 pooled products of their own, and the last line a pooled product in
// stock, 10 at 2.
class LongReceipt : public PostingInStretches {
protected:
    static constexpr int lines = static_cast<int>(rows_a_stretch) + 2;

    LongReceipt() {
        desk.sql(
            "insert into Tproduct (product_id, name, aboutprice, bprice, price) values ('B1', '胶水', '1', '5', "
            "'6'), ('P1', '螺丝', '0', '8', '9')");
        desk.sql(
            numbered("insert into Tproduct (product_id, name, aboutprice, bprice, price) select 'Q' || i, "
                     "'垫片', '0', '1', '2' from n"));
    }

    std::string numbered(const std::string& statement) const {
        return "with recursive n (i) as (select 2 union all select i + 1 from n where i < " +
               std::to_string(lines - 1) + ") " + statement;
    }

    // The receipt afresh, open in the audit window.
    void store_and_open() {
        desk.close_all();
        for (const char* table : {"Tbatch_stock", "Tinput", "Tinput_product", "Toperlog"}) {
            desk.sql(std::string("delete from ") + table);
        }
        desk.sql(
            "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values ('01', '000000000000', "
            "'P1', '10', '2')");
        desk.sql("insert into Tinput (input_id, stat_flag, duty_person, depot_id) values ('X', '0', '管理员', '01')");
        const std::string columns =
            "insert into Tinput_product (input_id, serial_no, product_id, name, aboutprice, "
            "batchno, qty, price, product_date) ";
        desk.sql(columns + "values ('X', 1, 'B1', '胶水', '1', '1', '5', '6', '2024-01-01 00:00:00')");
        desk.sql(numbered(columns + "select 'X', i, 'Q' || i, '垫片', '0', cast(i as text), '1', '1', null from n"));
        desk.sql(columns + "values ('X', " + std::to_string(lines) + ", 'P1', '螺丝', '0', '" + std::to_string(lines) +
                 "', '10', '4', null)");
        desk.open("w_input_check");
        ASSERT_EQ(desk.control("dw_detail").rowcount(), lines);
    }

    // What the audit window shows of the first line and the last two.
    Texts shown() {
        const Texts all = Desk::show(desk.control("dw_detail"), {"product_id", "batchno"});
        return {all.front(), all[all.size() - 2], all.back()};
    }

    Texts stored() {
        Texts rows;
        for (const char* table : {"Tbatch_stock", "Tinput", "Tinput_product", "Tcounter", "Toperlog"}) {
            const Texts each = desk.sql(std::string("select * from ") + table);
            rows.push_back(table + (": " + std::to_string(each.size())));
            rows.insert(rows.end(), each.begin(), each.end());
        }
        std::ranges::sort(rows);
        return rows;
    }

    bool said(std::string_view word) const {
        return !desk.said.empty() && desk.said.back().find(word) != std::string::npos;
    }
};

TEST_F(LongReceipt, AStatementThatFailsInALaterStretchTakesBackTheEarlierOnes) {
    // Which statements the audit sends, of which the last that names the stock is the last stretch's.
    store_and_open();
    int last_of_stock = 0;
    int count = 0;
    desk.station().before_statement = [&](std::string_view sql) {
        ++count;
        if (sql.find("Tbatch_stock") != std::string_view::npos) last_of_stock = count;
    };
    desk.click("cb_check");
    desk.station().before_statement = {};
    ASSERT_TRUE(said("成功"));
    ASSERT_GT(last_of_stock, 0);

    store_and_open();
    const Texts before = stored();
    const Texts shown_before = shown();
    EXPECT_EQ(shown_before, (Texts{"B1|1", "Q10001|10001", "P1|10002"}));
    count = 0;
    desk.station().before_statement = [&](std::string_view sql) {
        if (++count == last_of_stock) throw DatabaseError("made to fail: " + std::string(sql));
    };
    desk.said.clear();
    desk.click("cb_check");
    desk.station().before_statement = {};
    EXPECT_TRUE(said("失败"));
    EXPECT_EQ(stored(), before);
    // The stretches drew line 1 its batch and gave the pooled lines the pooled one: none of it stands.
    EXPECT_EQ(shown(), shown_before);

    // Pressed again, it all goes through: P1's 10 at 2 and 10 at 4 make 20 at 3, B1's line a batch of 5 at 6.
    desk.said.clear();
    desk.click("cb_check");
    ASSERT_TRUE(said("成功"));
    EXPECT_EQ(desk.sql("select qty, price from Tbatch_stock where product_id in ('P1', 'B1') order by product_id"),
              (Texts{"5|6", "20|3"}));
    EXPECT_EQ(desk.sql("select count(*), sum(cast(qty as integer)) from Tbatch_stock where product_id like 'Q%'"),
              (Texts{std::to_string(lines - 2) + "|" + std::to_string(lines - 2)}));
    const Texts drawn = desk.sql("select batchno from Tbatch_stock where product_id = 'B1'");
    EXPECT_EQ(desk.sql("select batchno from Tinput_product where serial_no = 1"), drawn);
    EXPECT_EQ(shown().front(), "B1|" + drawn.front());
}

}  // namespace
}  // namespace stockbook::test
