// Short figures are summed, multiplied, compared and rounded on their coefficients, past the decimal library. Each
// such result must be the library's own, bit for bit: the same value at the same exponent.

#include <gtest/gtest.h>

#include <bit>
#include <random>

#include <bid_conf.h>
#include <bid_functions.h>

#include "platform/decimal.h"

namespace stockbook {
namespace {

// A Decimal is its decimal128 and nothing more, so the library can be handed it as it stands.
static_assert(sizeof(Decimal) == sizeof(BID_UINT128) && std::is_trivially_copyable_v<Decimal>);

constexpr _IDEC_round half_away = BID_ROUNDING_TIES_AWAY;

BID_UINT128 bid(Decimal number) {
    return std::bit_cast<BID_UINT128>(number);
}

Decimal decimal(BID_UINT128 number) {
    return std::bit_cast<Decimal>(number);
}

Decimal library_sum(Decimal a, Decimal b) {
    _IDEC_flags flags = 0;
    return decimal(bid128_add(bid(a), bid(b), half_away, &flags));
}

Decimal library_product(Decimal a, Decimal b) {
    _IDEC_flags flags = 0;
    return decimal(bid128_mul(bid(a), bid(b), half_away, &flags));
}

int library_order(Decimal a, Decimal b) {
    _IDEC_flags flags = 0;
    if (bid128_quiet_equal(bid(a), bid(b), &flags) != 0) return 0;
    return bid128_quiet_less(bid(a), bid(b), &flags) != 0 ? -1 : 1;
}

// A number with no more decimals than asked for is left as it is.
Decimal library_rounded(Decimal a, int decimals) {
    _IDEC_flags flags = 0;
    if (bid128_quantexp(bid(a), &flags) >= -decimals) return a;
    const BID_UINT128 step = bid(Decimal::parse_stored("1e" + std::to_string(-decimals)).value());
    return decimal(bid128_quantize(bid(a), step, half_away, &flags));
}

// The bits, so that 1.5 and 1.50 differ.
std::string bits_of(Decimal number) {
    const BID_UINT128 bits = bid(number);
    return number.text() + " [" + std::to_string(bits.w[1]) + " " + std::to_string(bits.w[0]) + "]";
}

void expect_as_the_library(const Decimal& a, const Decimal& b, const std::string& pair) {
    EXPECT_EQ(bits_of(a + b), bits_of(library_sum(a, b))) << pair << " +";
    EXPECT_EQ(bits_of(a - b), bits_of(library_sum(a, -b))) << pair << " -";
    EXPECT_EQ(bits_of(a * b), bits_of(library_product(a, b))) << pair << " ×";
    const auto order = a <=> b;
    EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, library_order(a, b)) << pair << " <=>";
    EXPECT_EQ(a == b, library_order(a, b) == 0) << pair << " ==";
}

Decimal stored(const std::string& text) {
    return Decimal::parse_stored(text).value();
}

// Where the quick paths end: zeros and their signs, 34 digits, 17 digits a side of a product, exponents 33 and 34
// apart, a sum that cancels, and a carry into the 35th digit.
TEST(DecimalAgainstTheLibrary, AgreesAtTheEdgesOfTheQuickPaths) {
    const std::string nines(34, '9');
    const std::string seventeen_nines(17, '9');
    const std::vector<std::pair<std::string, std::string>> pairs{
        {"0", "0"},
        {"-0", "0"},
        {"0e-5", "1.5"},
        {"-0.00", "-2"},
        {"1.50", "2.5"},
        {"1.5", "-1.50"},
        {nines, "1"},
        {nines, "-1"},
        {nines, "0.1"},
        {"-" + nines, "-" + nines},
        {nines + "e-34", "1"},
        {"1e33", "1"},
        {"1e34", "1"},
        {"1e-33", "1"},
        {"1e-34", "1"},
        {"9e33", "9e-1"},
        {seventeen_nines, seventeen_nines},
        {seventeen_nines + "9", seventeen_nines},
        {"1" + std::string(17, '0'), "1" + std::string(17, '0')},
        {"3333333333333333333333333333333333", "3"},
        {"1e400", "1e-400"},
        {"1e400", "1e400"},
        {"123.456", "-123.456"},
        {"0.1", "0.2"},
        {"99.995", "0.005"},
    };
    for (const auto& [a, b] : pairs) {
        expect_as_the_library(stored(a), stored(b), a + ", " + b);
        expect_as_the_library(stored(b), stored(a), b + ", " + a);
    }
}

TEST(DecimalAgainstTheLibrary, AgreesOnRandomPairs) {
    std::mt19937_64 random(20261229);
    std::uniform_int_distribution<int> length(1, Decimal::max_digits);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_int_distribution<int> decimals(0, 8);
    const auto number = [&] {
        std::string text = random() % 2 == 0 ? "-" : "";
        for (int each = length(random); each > 0; --each) text += static_cast<char>('0' + digit(random));
        return stored(text + "e" + std::to_string(random() % 4 == 0 ? exponent(random) : exponent(random) % 5));
    };
    for (int each = 0; each < 100'000; ++each) {
        const Decimal a = number();
        const Decimal b = number();
        expect_as_the_library(a, b, bits_of(a) + ", " + bits_of(b));
        const int places = decimals(random);
        EXPECT_EQ(bits_of(a.rounded(places)), bits_of(library_rounded(a, places))) << bits_of(a) << " to " << places;
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace stockbook
