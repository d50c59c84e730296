// A pass reads each stock row once however many lines name it, and a row that no line was read for joins it later.

#include <gtest/gtest.h>

#include <string>

#include "module/stock/stock_pass.h"

namespace stockbook::test {
namespace {

StockKey key(const std::string& depot, Value batch, const std::string& product) {
    return {Value(depot), std::move(batch), Value(product)};
}

TEST(StockPass, ReadsEachRowOnceAndFindsItAgainForEveryLine) {
    StockPass pass;
    // The second line names the first one's row with its batch as a number, which the database holds as the same text.
    const std::vector<StockKey> lines{key("01", Value("7"), "P1"), key("01", Value(7L), "P1"),
                                      key("02", Value("7"), "P1"), key("01", Value(), "P2"),
                                      key("01", Value("7"), "P2")};
    const std::span<PassRow> read = pass.start(lines);
    ASSERT_EQ(read.size(), 3U);
    EXPECT_EQ(read[0].key.depot_id.text(), "01");
    EXPECT_EQ(read[1].key.depot_id.text(), "02");
    EXPECT_EQ(read[2].key.product_id.text(), "P2");

    pass.at_line(1);
    EXPECT_EQ(&pass.row(lines[1]), &read[0]);
    // A line may post to a row other than the one read for it.
    pass.at_line(0);
    EXPECT_EQ(&pass.row(lines[4]), &read[2]);

    // The batch yet to be drawn has no row of its own until it is named.
    pass.at_line(3);
    PassRow& drawn = pass.row(key("01", Value("000000000123"), "P2"));
    EXPECT_FALSE(drawn.was_read);
    EXPECT_EQ(&pass.row(key("01", Value("000000000123"), "P2")), &drawn);
    EXPECT_EQ(pass.finish().size(), 4U);
}

// Far more rows join than were read, so that the table of places grows many times over while it is searched.
TEST(StockPass, KeepsEveryRowAsMoreJoinThanWereRead) {
    StockPass pass;
    pass.start(std::vector{key("01", Value("1"), "P0")});
    for (int each = 0; each < 5000; ++each) pass.row(key("01", Value("1"), "P" + std::to_string(each)));
    // The rows have moved as they grew, so they are known again by their keys.
    for (int each = 0; each < 5000; ++each) {
        const PassRow& again = pass.row(key("01", Value("1"), "P" + std::to_string(each)));
        EXPECT_EQ(again.key.product_id.text(), "P" + std::to_string(each));
        EXPECT_EQ(again.was_read, each == 0);
    }
    EXPECT_EQ(pass.finish().size(), 5000U);

    // A new pass starts without the rows of the last.
    pass.start(std::vector{key("01", Value("1"), "P9")});
    EXPECT_TRUE(pass.row(key("01", Value("1"), "P9")).was_read);
    EXPECT_FALSE(pass.row(key("01", Value("1"), "P0")).was_read);
    EXPECT_EQ(pass.finish().size(), 2U);
}

}  // namespace
}  // namespace stockbook::test
