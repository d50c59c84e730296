// The floors work out stock figures with the decimal library alone; the books must come out as the program has them.

#include <gtest/gtest.h>

#include <random>

#include "figures.h"
#include "platform/decimal.h"

namespace stockbook::bench {
namespace {

// Throws on text that Decimal cannot read, so that a mistyped case ends the test instead of being
// compared.
Decimal number(const std::string& text) {
    const auto parsed = Decimal::parse(text);
    if (!parsed) throw std::invalid_argument(text);
    return *parsed;
}

// As a stock row weighs a holding in.
std::string program_cost(const std::string& qty, const std::string& cost, const std::string& in_qty,
                         const std::string& in_cost, int decimals) {
    const Decimal left = number(qty) + number(in_qty);
    if (left == 0) return "0";
    return ((number(qty) * number(cost) + number(in_qty) * number(in_cost)) / left).rounded(decimals).text();
}

// An empty result stands for a sum that cannot be held exactly, so that both sides must also agree
// on when to refuse.
std::optional<std::string> program_sum(const std::string& a, const std::string& b) {
    const auto sum = exact_sum(number(a), number(b));
    if (!sum) return {};
    return sum->text();
}

// Runs one set of inputs through the figures and through Decimal. The results are compared as
// texts, so a different spelling of an equal value, such as 8.0 for 8, fails as well.
void expect_agreement(const std::string& qty, const std::string& cost, const std::string& in_qty,
                      const std::string& in_cost, int decimals) {
    SCOPED_TRACE(qty + " @ " + cost + " + " + in_qty + " @ " + in_cost);
    EXPECT_EQ(figures::weighed_cost(qty, cost, in_qty, in_cost, decimals),
              program_cost(qty, cost, in_qty, in_cost, decimals));
    EXPECT_EQ(figures::sum(qty, in_qty), program_sum(qty, in_qty));
    // The program's side adds the negated figure, which is also how figures::difference works.
    EXPECT_EQ(figures::difference(qty, in_qty), program_sum(qty, (-number(in_qty)).text()));
    EXPECT_EQ(figures::same(qty, in_qty), number(qty) == number(in_qty));
    EXPECT_EQ(figures::plain(cost), number(cost).text());
    EXPECT_EQ(figures::negative(in_qty), number(in_qty) < 0);
}

TEST(FloorFigures, AgreeWithTheProgramOnWorkedCases) {
    // Worked by hand: (1000 × 8 + 3 × 7.5) / 1003 = 7.99850…, and 8022.5 − 22.5 back out at 1000 gives 8.
    EXPECT_EQ(figures::weighed_cost("1000", "8", "3", "7.5", 2), "8");
    // Taking out is weighing in a negative quantity: 8024 - 22.5 is 8001.5, which over 1000 is
    // 8.0015 and rounds to 8.
    EXPECT_EQ(figures::weighed_cost("1003", "8.00", "-3", "7.5", 2), "8");
    // Nothing is left, so the cost is 0 although the two costs differ, and no division by zero
    // takes place.
    EXPECT_EQ(figures::weighed_cost("3", "1", "-3", "5", 2), "0");
    EXPECT_EQ(figures::sum("1000", "-3"), "997");
    EXPECT_EQ(figures::plain("007.500"), "7.5");
    EXPECT_EQ(figures::plain("-0.00"), "0");
    EXPECT_EQ(figures::plain("12e3"), std::nullopt);
    // 34 nines and one more cannot be held exactly.
    EXPECT_EQ(figures::sum(std::string(34, '9'), "0.1"), std::nullopt);
    const std::vector<std::array<std::string, 4>> cases{
        {"1000", "8", "3", "7.5"},
        {"2", "0.005", "1", "0"},                                // 0.00333… is 0.00
        {"1", "0.015", "1", "0"},                                // 0.0075 rounds away from zero
        {"-5", "3", "2", "1.25"},                                // negative stock
        {"3", "1", "-1", "0.5"},                                 // 2.5 / 2 = 1.25
        {"7", "1", "0", "0"},                                    // nothing weighed in
        {"1", std::string(33, '9'), "1", "1"},                   // a value of 34 digits
        {std::string(20, '9'), std::string(20, '9'), "1", "1"},  // a product that must be rounded
        {"0.000000000000000000000000000001", "1", "1", "1"},
        {"123456789012345678901234567890.1234", "1", "0.0001", "3"},  // the sum needs 35 digits
    };
    for (const auto& [qty, cost, in_qty, in_cost] : cases) {
        // The number of places decides which digit is rounded: 2.5 / 2 is 1 at none and 1.25 at
        // two or four.
        for (const int decimals : {0, 2, 4}) expect_agreement(qty, cost, in_qty, in_cost, decimals);
    }
}

TEST(FloorFigures, AgreeWithTheProgramOnRandomFigures) {
    // The fixed seed repeats the same figures on each run with the same standard library, so that
    // a failure can be met again.
    std::mt19937_64 random(20261229);
    // Up to 20 digits before the point and 8 behind it, a quarter of them negative, with leading
    // zeros and negative zeros among them. Sums stay within 34 digits, while products can reach 56
    // and so bring in the library's rounding.
    const auto figure = [&random] {
        std::uniform_int_distribution<int> length(1, 20);
        std::uniform_int_distribution<int> digit(0, 9);
        std::string text = random() % 4 == 0 ? "-" : "";
        const int whole = length(random);
        for (int each = 0; each < whole; ++each) text.push_back(static_cast<char>('0' + digit(random)));
        if (const int decimals = static_cast<int>(random() % 9); decimals > 0) {
            text.push_back('.');
            for (int each = 0; each < decimals; ++each) text.push_back(static_cast<char>('0' + digit(random)));
        }
        return text;
    };
    for (int pair = 0; pair < 200'000; ++pair) {
        const std::string qty = figure();
        const std::string cost = figure();
        // One time in eight the holding is cancelled exactly, which independent figures would
        // hardly ever do. The next line repeats the cost as often, for a mean of equal costs.
        const std::string in_qty = random() % 8 == 0 ? (-number(qty)).text() : figure();
        const std::string in_cost = random() % 8 == 0 ? cost : figure();
        expect_agreement(qty, cost, in_qty, in_cost, static_cast<int>(random() % 5));
        // Stops at the first pair that disagrees, so that its trace is not buried under thousands
        // of others.
        if (testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace stockbook::bench
