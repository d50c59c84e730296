/*
 * Works out stock figures from decimal text to decimal text. A text is read into a sign, an
 * integer coefficient and a power of ten; sums and products stay in 128-bit integers while the
 * exact result fits 34 digits, and go through the decimal library otherwise, as divisions do
 * throughout. The result is written back in its shortest form. Text that is no figure travels on
 * as an empty optional, and the sums also give nothing where they would have to round, while a
 * weighed cost may be rounded.
 */
#include "figures.h"

#include <bid_conf.h>
#include <bid_functions.h>

#include <array>
#include <bit>
#include <cstdint>

namespace stockbook::bench::figures {
namespace {

using Coefficient = __uint128_t;

constexpr int digits = 34;
constexpr _IDEC_round half_away = BID_ROUNDING_TIES_AWAY;

// Powers from 10^0 to 10^38, the last that 128 bits can hold.
constexpr std::array<Coefficient, 39> powers = [] {
    std::array<Coefficient, 39> table{1};
    for (std::size_t each = 1; each < table.size(); ++each) table[each] = table[each - 1] * 10;
    return table;
}();
// The first coefficient too large to be kept: 10^34 has 35 digits.
constexpr Coefficient limit = powers[digits];

// coefficient × 10^exponent, with fewer than 35 digits.
struct Number {
    // May be set on a zero, as read leaves it for "-0"; whoever tests the sign must look at the
    // coefficient too.
    bool negative = false;
    Coefficient coefficient = 0;
    int exponent = 0;
};

// Reads "-7.50" as negative, 750 and -2. Zeros at the end stay in the coefficient, and write drops
// them.
std::optional<Number> read(std::string_view text) {
    Number number{.negative = text.starts_with('-')};
    if (number.negative || text.starts_with('+')) text.remove_prefix(1);
    bool point = false;
    bool any = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return {};
        any = true;
        // From 10^33 on the coefficient has its 34 digits. A zero dropped before the point is made
        // good by the exponent; one dropped behind the point changes nothing.
        if (number.coefficient >= limit / 10) {
            // A digit beyond the 34th must be a trailing zero, or the text is no figure of the books.
            if (c != '0') return {};
            if (!point) ++number.exponent;
            continue;
        }
        number.coefficient = number.coefficient * 10 + static_cast<unsigned>(c - '0');
        if (point) --number.exponent;
    }
    // Refuses an empty text, a lone sign and a lone point.
    if (!any) return {};
    return number;
}

// Builds the text from its last digit to its first. 750 with exponent -2 becomes "057", loses its
// zero to "57" with exponent -1, takes the point to "5.7" and is turned round to "7.5".
std::string write(Number number) {
    std::string text;
    for (Coefficient rest = number.coefficient; rest != 0 || text.empty(); rest /= 10) {
        text.push_back(static_cast<char>('0' + static_cast<int>(rest % 10)));
    }
    // A zero gives up its exponent, so that 0.00 comes out as "0".
    int exponent = number.coefficient == 0 ? 0 : number.exponent;
    std::size_t zeros = 0;
    while (exponent < 0 && zeros < text.size() - 1 && text[zeros] == '0') {
        ++zeros;
        ++exponent;
    }
    text.erase(0, zeros);
    if (exponent > 0) text.insert(0, static_cast<std::size_t>(exponent), '0');
    if (exponent < 0) {
        const auto places = static_cast<std::size_t>(-exponent);
        // Fills up to one digit before the point: 5 with two places becomes "500", then "50.0",
        // and reads "0.05" when turned round.
        if (text.size() <= places) text.append(places + 1 - text.size(), '0');
        text.insert(places, 1, '.');
    }
    if (number.negative && number.coefficient != 0) text.push_back('-');
    return {text.rbegin(), text.rend()};
}

// The library's binary encoding, whose coefficients of 34 digits always fit the short form.
BID_UINT128 encoded(Number number) {
    constexpr int bias = 6176;
    // Sign in bit 63, 14 bits of exponent from bit 49, and the coefficient in the 113 bits below.
    // 10^34 is less than 2^113, so it cannot spill into the exponent.
    const std::uint64_t high = (number.negative ? 1ULL << 63 : 0) |
                               static_cast<std::uint64_t>(number.exponent + bias) << 49 |
                               static_cast<std::uint64_t>(number.coefficient >> 64);
    return std::bit_cast<BID_UINT128>(std::array{static_cast<std::uint64_t>(number.coefficient), high});
}

Number decoded(BID_UINT128 bits) {
    const auto words = std::bit_cast<std::array<std::uint64_t, 2>>(bits);
    return {.negative = (words[1] >> 63) != 0,
            .coefficient = Coefficient{words[1] & ((1ULL << 49) - 1)} << 64 | words[0],
            .exponent = static_cast<int>(words[1] >> 49 & 0x3fff) - 6176};
}

// One of the library's operations, halves rounded away from zero; `inexact`, where given, learns whether it rounded.
using Operation = BID_UINT128 (*)(BID_UINT128, BID_UINT128, _IDEC_round, _IDEC_flags*);
Number by_library(Operation operation, Number a, Number b, bool* inexact = nullptr) {
    _IDEC_flags flags = 0;
    const Number result = decoded(operation(encoded(a), encoded(b), half_away, &flags));
    // Only ever set, not cleared, so that one flag can gather over several operations.
    if (inexact && (flags & BID_INEXACT_EXCEPTION) != 0) *inexact = true;
    return result;
}

// Exact where both fit in 34 digits at the lower exponent, which is what the library gives then; else the library.
Number add(Number a, Number b, bool& inexact) {
    // The number with the higher exponent is brought down to the lower one: 1000 + 7.5 becomes
    // 10000 + 75 at exponent -1, that is 10075 or 1007.5.
    if (a.exponent < b.exponent) std::swap(a, b);
    const int shift = a.exponent - b.exponent;
    if (shift < digits && a.coefficient < limit / powers[static_cast<std::size_t>(shift)]) {
        const Coefficient left = a.coefficient * powers[static_cast<std::size_t>(shift)];
        Number sum{.exponent = b.exponent};
        if (a.negative == b.negative) {
            sum = {a.negative, left + b.coefficient, b.exponent};
        } else if (left >= b.coefficient) {
            sum = {a.negative, left - b.coefficient, b.exponent};
        } else {
            sum = {b.negative, b.coefficient - left, b.exponent};
        }
        // Two coefficients below 10^34 cannot overflow 128 bits, but their sum may have 35 digits,
        // and then the library rounds it.
        if (sum.coefficient < limit) return sum;
    }
    return by_library(bid128_add, a, b, &inexact);
}

Number multiply(Number a, Number b) {
    // The tests for zero come first because the last one divides by b's coefficient. That one
    // proves the product to be below 10^34 without forming it.
    if (a.coefficient == 0 || b.coefficient == 0 || a.coefficient < limit / b.coefficient) {
        return {a.negative != b.negative, a.coefficient * b.coefficient, a.exponent + b.exponent};
    }
    return by_library(bid128_mul, a, b);
}

// b must not be zero; weighed_cost returns before it gets here with nothing left.
Number divide(Number a, Number b) {
    return by_library(bid128_div, a, b);
}

Number rounded(Number number, int decimals) {
    if (number.exponent >= -decimals) return number;
    const int shift = -decimals - number.exponent;
    // The table ends at 10^38. A number of at most 34 digits shifted by 39 places or more is far
    // below half a unit, so it is zero.
    if (shift >= std::ssize(powers)) return {.exponent = -decimals};
    const Coefficient unit = powers[static_cast<std::size_t>(shift)];
    // Works on the magnitude, so halves go away from zero for either sign. 0.0075 to two places is
    // 75 over a unit of 100: 0 is kept, the rest of 75 is at least 50, and 0.01 results.
    const Coefficient kept = number.coefficient / unit + (number.coefficient % unit >= unit / 2 ? 1 : 0);
    return {number.negative, kept, -decimals};
}

std::optional<std::string> exact(std::optional<Number> a, std::optional<Number> b) {
    if (!a || !b) return {};
    bool inexact = false;
    const Number sum = add(*a, *b, inexact);
    if (inexact) return {};
    return write(sum);
}

}  // namespace

std::optional<std::string> sum(std::string_view a, std::string_view b) {
    return exact(read(a), read(b));
}

std::optional<std::string> difference(std::string_view a, std::string_view b) {
    auto taken = read(b);
    if (taken) taken->negative = !taken->negative;
    return exact(read(a), taken);
}

std::optional<std::string> weighed_cost(std::string_view qty, std::string_view cost, std::string_view in_qty,
                                        std::string_view in_cost, int decimals) {
    const auto held = read(qty);
    const auto held_cost = read(cost);
    const auto incoming = read(in_qty);
    const auto incoming_cost = read(in_cost);
    if (!held || !held_cost || !incoming || !incoming_cost) return {};
    bool inexact = false;
    const Number left = add(*held, *incoming, inexact);
    // Must come before the division. 3 and -3 leave nothing, whatever their costs.
    if (left.coefficient == 0) return "0";
    const Number value = add(multiply(*held, *held_cost), multiply(*incoming, *incoming_cost), inexact);
    // The quotient is first rounded to 34 digits and then to the places asked for: 8022.5 / 1003
    // is 7.9985…, at two places 8.00, written as "8".
    return write(rounded(divide(value, left), decimals));
}

std::optional<std::string> plain(std::string_view a) {
    const auto number = read(a);
    if (!number) return {};
    return write(*number);
}

std::optional<bool> same(std::string_view a, std::string_view b) {
    // Compares values, not spelling: "8" and "8.00" are the same. Where the difference cannot be
    // held exactly there is no answer, not a false.
    const auto difference = figures::difference(a, b);
    if (!difference) return {};
    return *difference == "0";
}

std::optional<bool> negative(std::string_view a) {
    const auto number = read(a);
    if (!number) return {};
    return number->negative && number->coefficient != 0;
}

}  // namespace stockbook::bench::figures
