/*
 * Does exact decimal arithmetic on 128-bit IEEE numbers held as two 64-bit words, the low word
 * first. Sums, products and comparisons first try plain integer work: the words are unpacked into
 * sign, coefficient and exponent, and the result is packed again. Where that path returns nothing,
 * the operator hands the same words to the bid128 library, which rounds to 34 digits if it must.
 * Division and negation go straight to the library. Text is read through one scanner, and its
 * callers check the exponent before packing, because packing itself checks nothing.
 */
#include "platform/decimal.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>

#include <bid_conf.h>
#include <bid_functions.h>

namespace stockbook {
namespace {

using Bits = std::array<std::uint64_t, 2>;
using Coefficient = __uint128_t;

constexpr _IDEC_round half_away = BID_ROUNDING_TIES_AWAY;

// The IEEE 754 decimal128 layout of a finite number, in its binary encoding.
constexpr std::uint64_t sign_bit = 1ULL << 63;
// The high word is 1 sign bit, 14 exponent bits and the top 49 bits of the coefficient. With the
// low word that makes 113 bits, just enough for any coefficient below 10^34.
constexpr int exponent_shift = 49;
constexpr int exponent_mask = 0x3fff;
constexpr int exponent_bias = 6176;

// Far beyond any figure in the books, and far enough inside the format that products of such numbers stay finite.
constexpr int max_exponent = 400;

// The value is coefficient × 10^exponent.
struct Parts {
    bool negative = false;
    Coefficient coefficient = 0;
    int exponent = 0;
};

// The coefficient must be below 10^34 and the exponent between -6176 and 6111, or the fields would
// run into each other. 12.50 is coefficient 1250 and exponent -2: the low word is 1250 and the
// exponent field holds 6174.
Bits pack(Parts parts) {
    const std::uint64_t high = (parts.negative ? sign_bit : 0) |
                               static_cast<std::uint64_t>(parts.exponent + exponent_bias) << exponent_shift |
                               static_cast<std::uint64_t>(parts.coefficient >> 64);
    return {static_cast<std::uint64_t>(parts.coefficient), high};
}

// Gives the true parts only for a number in the plain form; in the other forms these bits have a
// different layout.
Parts unpack(Bits bits) {
    return {.negative = (bits[1] & sign_bit) != 0,
            .coefficient = Coefficient{bits[1] & ((1ULL << exponent_shift) - 1)} << 64 | bits[0],
            .exponent = static_cast<int>(bits[1] >> exponent_shift & exponent_mask) - exponent_bias};
}

BID_UINT128 bid(Bits bits) {
    return std::bit_cast<BID_UINT128>(bits);
}

Bits bits(BID_UINT128 number) {
    return std::bit_cast<Bits>(number);
}

// 10^38 is the highest power of ten that 128 bits hold.
constexpr int most_power = 38;
// The index is the power, from 10^0 to 10^38. One more entry would overflow, since 2^128 is about
// 3.4 × 10^38.
constexpr std::array<Coefficient, most_power + 1> powers_of_ten = [] {
    std::array<Coefficient, most_power + 1> powers{1};
    for (std::size_t each = 1; each < powers.size(); ++each) powers[each] = powers[each - 1] * 10;
    return powers;
}();

// The power must lie between 0 and 38 and is not checked, so callers bound their shift before they
// ask.
Coefficient ten_to(int power) {
    return powers_of_ten[static_cast<std::size_t>(power)];
}

// The coefficient of a decimal128 holds at most 34 digits.
const Coefficient coefficient_limit = ten_to(Decimal::max_digits);
constexpr int most_exponent = 6111;
constexpr int least_exponent = -exponent_bias;

// Neither NaN nor an infinity, and in the form that every canonical finite number takes.
bool is_plain(Bits bits) {
    // With both bits below the sign set, the exponent field is laid out differently or the number
    // is not finite. Any other pair keeps the stored exponent at 12287 or less, which is 6111 once
    // the bias is taken off.
    return (bits[1] >> 61 & 3) != 3;
}

// Most sums, products and comparisons in the books are of short numbers, which fit the coefficient exactly. For
// those the result is worked out here, as the standard defines it: exact, at the preferred exponent. Everything
// else, zeros included, is left to the library.
std::optional<Parts> quick_sum(Bits x, Bits y) {
    if (!is_plain(x) || !is_plain(y)) return {};
    Parts a = unpack(x);
    Parts b = unpack(y);
    if (a.coefficient == 0 || b.coefficient == 0) return {};
    // Taking the smaller exponent loses no digit: for 1.5 + 0.25 the exponents are -1 and -2, so
    // 15 becomes 150 and the sum is 175 × 10^-2.
    const int exponent = std::min(a.exponent, b.exponent);
    for (Parts* each : {&a, &b}) {
        const int shift = each->exponent - exponent;
        // Tested before multiplying, so both coefficients stay below 10^34 and their sum cannot
        // overflow 128 bits. The first half of the test also keeps the power from going negative.
        if (shift >= Decimal::max_digits || each->coefficient >= ten_to(Decimal::max_digits - shift)) return {};
        each->coefficient *= ten_to(shift);
    }
    // Coefficients are unsigned, so with unlike signs the smaller is taken from the larger and the
    // larger gives the sign: 5 + -8 gives 3, negative.
    const Parts& larger = a.coefficient > b.coefficient ? a : b;
    const Parts& smaller = &larger == &a ? b : a;
    const Parts sum{larger.negative,
                    a.negative == b.negative ? a.coefficient + b.coefficient : larger.coefficient - smaller.coefficient,
                    exponent};
    // Operands that cancel out, and sums of more than 34 digits, which need rounding, go to the
    // library.
    if (sum.coefficient == 0 || sum.coefficient >= coefficient_limit) return {};
    return sum;
}

std::optional<Parts> quick_product(Bits x, Bits y) {
    if (!is_plain(x) || !is_plain(y)) return {};
    const Parts a = unpack(x);
    const Parts b = unpack(y);
    if (a.coefficient == 0 || b.coefficient == 0) return {};
    const Coefficient short_limit = ten_to(Decimal::max_digits / 2);
    // Two factors below 10^17 have a product below 10^34, which spares the slower 128-bit
    // division. Otherwise b must be below the rounded-down quotient; that turns away a few
    // products that would just fit, and the library computes those. The zero test above keeps the
    // divisor from being 0.
    const bool fits = (a.coefficient < short_limit && b.coefficient < short_limit) ||
                      b.coefficient < coefficient_limit / a.coefficient;
    if (!fits) return {};
    const int exponent = a.exponent + b.exponent;
    if (exponent < least_exponent || exponent > most_exponent) return {};
    return Parts{a.negative != b.negative, a.coefficient * b.coefficient, exponent};
}

// Returns nothing only when an operand is not in the plain form; unlike the sum and the product,
// it settles zeros itself. 1.5 against 1.50 compares 15 × 10^-1 with 150 × 10^-2: the first is
// scaled to 150, and they are equivalent.
std::optional<std::weak_ordering> quick_order(Bits x, Bits y) {
    if (!is_plain(x) || !is_plain(y)) return {};
    Parts a = unpack(x);
    Parts b = unpack(y);
    if (a.coefficient == 0 && b.coefficient == 0) return std::weak_ordering::equivalent;
    // Zero has no sign that counts.
    const int sign_a = a.coefficient == 0 ? 0 : a.negative ? -1 : 1;
    const int sign_b = b.coefficient == 0 ? 0 : b.negative ? -1 : 1;
    if (sign_a != sign_b) return sign_a <=> sign_b;
    // Both have the same sign and neither is zero. The one with the higher exponent is brought down to the other's,
    // unless it would reach 10^34 and so be the larger anyway.
    Parts& higher = a.exponent > b.exponent ? a : b;
    const int shift = higher.exponent - std::min(a.exponent, b.exponent);
    // The other coefficient is below 10^34.
    const bool higher_is_larger =
        shift >= Decimal::max_digits || higher.coefficient >= ten_to(Decimal::max_digits - shift);
    std::weak_ordering magnitude = std::weak_ordering::equivalent;
    if (higher_is_larger) {
        magnitude = &higher == &a ? std::weak_ordering::greater : std::weak_ordering::less;
    } else {
        higher.coefficient *= ten_to(shift);
        magnitude = a.coefficient <=> b.coefficient;
    }
    // Between negative numbers the larger magnitude is the smaller number. Comparing 0 with the
    // ordering reverses it, so -2 against -1 turns from greater to less.
    return sign_a < 0 ? 0 <=> magnitude : magnitude;
}

// `std::to_string` takes no 128-bit integer, so the number is cut at 10^18 into two 64-bit pieces.
// The low piece is padded to 18 digits, or 10^18 + 5 would read "15". For coefficients below 10^34
// the high piece is below 10^16.
std::string digits_of(Coefficient coefficient) {
    constexpr std::uint64_t split = 1'000'000'000'000'000'000;
    if (coefficient < split) return std::to_string(static_cast<std::uint64_t>(coefficient));
    const std::string low = std::to_string(static_cast<std::uint64_t>(coefficient % split));
    return std::to_string(static_cast<std::uint64_t>(coefficient / split)) + std::string(18 - low.size(), '0') + low;
}

// Reads a sign, digits and a point. Zeros are held back until a digit follows, so only significant digits count.
std::optional<Parts> parse_plain(std::string_view text) {
    Parts parts{.negative = text.starts_with('-')};
    if (parts.negative || text.starts_with('+')) text.remove_prefix(1);

    bool any_digit = false;
    bool after_point = false;
    int significant = 0;
    int zeros = 0;
    for (const char c : text) {
        if (c == '.' && !after_point) {
            after_point = true;
            continue;
        }
        if (c < '0' || c > '9') return {};
        any_digit = true;
        // Zeros after the point lower the exponent too, even while they are held back.
        if (after_point) --parts.exponent;
        if (c == '0') {
            if (significant > 0) ++zeros;
            continue;
        }
        significant += zeros + 1;
        // Tested before the coefficient grows, so it never passes 34 digits.
        if (significant > Decimal::max_digits) return {};
        for (; zeros > 0; --zeros) parts.coefficient *= 10;
        parts.coefficient = parts.coefficient * 10 + static_cast<unsigned>(c - '0');
    }
    // Refuses an empty text, a lone sign and a lone point.
    if (!any_digit) return {};
    // Zeros still held back go into the exponent instead of the coefficient. "1050.00" leaves
    // coefficient 105, exponent -2 and three zeros, hence 105 × 10^1. A zero gets exponent 0
    // however many decimals were written.
    parts.exponent = significant == 0 ? 0 : parts.exponent + zeros;
    return parts;
}

}  // namespace

Decimal::Bits Decimal::from_integer(std::int64_t whole) {
    return bits(bid128_from_int64(whole));
}

// Nothing when the coefficient needs more than 64 bits. Otherwise the low 49 bits of the high word
// are 0, so shifting them out loses nothing and the matching constructor restores the same bits.
std::optional<Decimal::Short> Decimal::shortened() const {
    constexpr std::uint64_t coefficient_high = (1ULL << exponent_shift) - 1;
    if (!is_plain(bits_) || (bits_[1] & coefficient_high) != 0) return {};
    return Short{bits_[0], static_cast<std::uint16_t>(bits_[1] >> exponent_shift)};
}

Decimal::Decimal(Short number)
    : bits_{number.coefficient, static_cast<std::uint64_t>(number.sign_and_exponent) << exponent_shift} {}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    const auto parts = parse_plain(text);
    if (!parts || parts->exponent < -max_digits) return {};
    // Digits plus exponent is the count of digits before the point: "1500" is 15 × 10^2, so 2 + 2
    // = 4. A 1 with 34 zeros counts 35 and is refused, though it has one significant digit.
    if (std::ssize(digits_of(parts->coefficient)) + parts->exponent > max_digits) return {};
    return Decimal(pack(*parts));
}

std::optional<Decimal> Decimal::parse_stored(std::string_view text) {
    const auto mark = std::ranges::find_if(text, [](char c) { return c == 'e' || c == 'E'; });
    auto parts = parse_plain({text.begin(), mark});
    if (!parts) return {};
    if (mark != text.end()) {
        std::string_view power(mark + 1, text.end());
        // `std::from_chars` accepts a minus but no plus.
        if (power.starts_with('+')) power.remove_prefix(1);
        // A short bounds the shift: a larger power is a conversion error instead of an overflow in
        // the addition below. "1.5e+3" has exponent -1 + 3 = 2, so 15 × 10^2.
        short shift = 0;
        const auto [end, error] = std::from_chars(power.begin(), power.end(), shift);
        if (error != std::errc{} || end != power.end()) return {};
        parts->exponent += shift;
    }
    if (std::abs(parts->exponent) > max_exponent) return {};
    return Decimal(pack(*parts));
}

std::string Decimal::text(int min_decimals) const {
    const Parts parts = unpack(bits_);
    std::string digits = digits_of(parts.coefficient);
    // Negative when the exponent is positive; the second loop then writes the missing zeros, so 15
    // × 10^2 becomes "1500".
    int decimals = parts.coefficient == 0 ? 0 : -parts.exponent;
    for (; decimals > min_decimals && digits.back() == '0'; --decimals) digits.pop_back();
    for (; decimals < min_decimals; ++decimals) digits.push_back('0');
    if (decimals > 0) {
        const auto places = static_cast<std::size_t>(decimals);
        // Leaves a digit before the point: 5 × 10^-2 is padded to "005" and becomes "0.05".
        if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
        digits.insert(digits.size() - places, 1, '.');
    }
    return parts.negative && parts.coefficient != 0 ? '-' + digits : digits;
}

Decimal Decimal::rounded(int decimals) const {
    const Parts parts = unpack(bits_);
    // A number with no more decimals than asked for is returned as it is, without added zeros.
    if (parts.exponent >= -decimals) return *this;
    if (const int shift = -decimals - parts.exponent; is_plain(bits_) && shift <= Decimal::max_digits) {
        const Coefficient unit = ten_to(shift);
        // The sign is kept apart, so rounding the magnitude up at half a unit rounds away from
        // zero. -2.345 to 2 decimals has unit 10: 2345 gives 234 and remainder 5, hence 235 and
        // -2.35.
        const Coefficient kept = parts.coefficient / unit + (parts.coefficient % unit >= unit / 2 ? 1 : 0);
        if (kept != 0) return Decimal(pack({parts.negative, kept, -decimals}));
    }
    _IDEC_flags flags = 0;
    // Quantizing takes only the exponent of `step`; its coefficient does not matter.
    const Bits step = pack({.coefficient = 1, .exponent = -decimals});
    return Decimal(bits(bid128_quantize(bid(bits_), bid(step), half_away, &flags)));
}

std::optional<Decimal> exact_sum(Decimal a, Decimal b) {
    if (const auto sum = quick_sum(a.bits_, b.bits_)) return Decimal(pack(*sum));
    _IDEC_flags flags = 0;
    const Decimal sum(bits(bid128_add(bid(a.bits_), bid(b.bits_), half_away, &flags)));
    // The library raises this flag when digits were lost, as for 10^33 + 0.1, which needs 35. The
    // quick path above needs no such test, since it returns exact sums only.
    if ((flags & BID_INEXACT_EXCEPTION) != 0) return {};
    return sum;
}

Decimal operator+(Decimal a, Decimal b) {
    if (const auto sum = quick_sum(a.bits_, b.bits_)) return Decimal(pack(*sum));
    _IDEC_flags flags = 0;
    return Decimal(bits(bid128_add(bid(a.bits_), bid(b.bits_), half_away, &flags)));
}

Decimal operator-(Decimal a) {
    return Decimal(bits(bid128_negate(bid(a.bits_))));
}

Decimal operator*(Decimal a, Decimal b) {
    if (const auto product = quick_product(a.bits_, b.bits_)) return Decimal(pack(*product));
    _IDEC_flags flags = 0;
    return Decimal(bits(bid128_mul(bid(a.bits_), bid(b.bits_), half_away, &flags)));
}

// The caller must rule out a zero divisor, since the assertion is gone in builds with NDEBUG. A
// quotient that does not end, such as 1/3, is rounded to 34 digits.
Decimal operator/(Decimal a, Decimal b) {
    assert(b != 0 && "a divisor that may be zero is tested before it divides");
    _IDEC_flags flags = 0;
    return Decimal(bits(bid128_div(bid(a.bits_), bid(b.bits_), half_away, &flags)));
}

bool operator==(Decimal a, Decimal b) {
    if (const auto order = quick_order(a.bits_, b.bits_)) return *order == 0;
    _IDEC_flags flags = 0;
    return bid128_quiet_equal(bid(a.bits_), bid(b.bits_), &flags) != 0;
}

std::weak_ordering operator<=>(Decimal a, Decimal b) {
    if (const auto order = quick_order(a.bits_, b.bits_)) return *order;
    // The library is asked for equality first and then for less; whatever is neither counts as
    // greater.
    if (a == b) return std::weak_ordering::equivalent;
    _IDEC_flags flags = 0;
    return bid128_quiet_less(bid(a.bits_), bid(b.bits_), &flags) != 0 ? std::weak_ordering::less
                                                                      : std::weak_ordering::greater;
}

}  // namespace stockbook
