// A posting of more lines than one stretch takes meets each row as the stretches before it left it: a row that an
// earlier stretch weighed or made is read again, as written, by the later stretch that posts to it. STOCKBOOK_DATABASE
// names the database.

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

}  // namespace
}  // namespace stockbook::test
