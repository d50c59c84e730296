#include <gtest/gtest.h>

#include "module/stock/holding.h"
#include "platform/value.h"

namespace stockbook {
namespace {

Decimal number(std::string_view text) {
    return Decimal::parse(text).value();
}

std::string parsed(Type type, std::string_view text) {
    const auto value = Value::parse(type, text);
    return !value ? "refused" : value->is_null() ? "NULL" : value->text();
}

TEST(Decimal, TakesOnlyWhatItHoldsExactly) {
    const std::string nines(34, '9');
    const std::vector<std::pair<std::string, std::string>> cases{
        {"1.50", "1.5"},          {" +007 ", "7"},
        {"-.5", "-0.5"},          {"5.", "5"},
        {"-0.00", "0"},           {"1200", "1200"},
        {"0.0001", "0.0001"},     {"1." + std::string(60, '0'), "1"},
        {nines, nines},           {"  ", "NULL"},
        {nines + "9", "refused"}, {"1" + std::string(34, '0'), "refused"},
        {"1e3", "refused"},       {".", "refused"},
        {"1.2.3", "refused"},     {"0." + std::string(34, '0') + "1", "refused"},
        {"1,000", "refused"},     {"NaN", "refused"},
        {"--1", "refused"},       {"１２", "refused"},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(parsed(Type::decimal, typed), expected) << typed;

    EXPECT_EQ(Decimal::parse_stored("1.0e+20").value().text(), "100000000000000000000");
    EXPECT_FALSE(Decimal::parse_stored("1e9999"));
    EXPECT_EQ(number("3").text(2), "3.00");
    EXPECT_EQ(number("-0.125").text(2), "-0.125");
}

TEST(Decimal, RoundsHalvesAwayFromZero) {
    for (const auto& [exact, rounded] : {std::pair{"0.125", "0.13"},
                                         {"-0.125", "-0.13"},
                                         {"2.675", "2.68"},
                                         {"0.12499", "0.12"},
                                         {"-0.004", "0"},
                                         {"99.995", "100"}}) {
        EXPECT_EQ(number(exact).rounded(2).text(), rounded);
    }
    EXPECT_EQ(number(std::string(34, '9')).rounded(2).text(), std::string(34, '9'));
}

TEST(Decimal, SaysWhenASumWouldBeRounded) {
    EXPECT_EQ(exact_sum(number("0.3") - number("0.1"), number("-0.2")), Decimal(0));
    EXPECT_FALSE(exact_sum(number(std::string(34, '9')), number("0.5")));
}

// n at 1.00 and n at 1.01 cost exactly 1.005, whatever n is.
TEST(WeightedCost, NeverMisroundsAnExactHalf) {
    for (int qty = 1; qty <= 2000; ++qty) {
        ASSERT_EQ(weighed_in({qty, 1}, {qty, number("1.01")}, 2).price.text(), "1.01") << qty;
    }
}

TEST(Date, TakesOnlyDaysOfTheCalendar) {
    for (const auto& [typed, expected] : {std::pair{"2024-02-29", "2024-02-29"},
                                          {"2024/3/1", "2024-03-01"},
                                          {"2023-02-29", "refused"},
                                          {"2024-13-01", "refused"},
                                          {"24-03-01", "refused"},
                                          {"0000-01-01", "refused"},
                                          {"2024-03-01 09:00", "refused"}}) {
        EXPECT_EQ(parsed(Type::date, typed), expected) << typed;
    }
    for (const auto& [typed, expected] : {std::pair{"2024-03-01", "2024-03-01 00:00:00"},
                                          {"2024-03-01 9:05", "2024-03-01 09:05:00"},
                                          {"2024-03-01 24:00:00", "refused"},
                                          {"2024-03-01 09", "refused"}}) {
        EXPECT_EQ(parsed(Type::datetime, typed), expected) << typed;
    }
    const Date last_day = Date::parse("9999-12-31").value();
    EXPECT_FALSE(last_day.plus_days(1));
    EXPECT_FALSE(last_day.plus_days(std::numeric_limits<long>::min()));
}

}  // namespace
}  // namespace stockbook
