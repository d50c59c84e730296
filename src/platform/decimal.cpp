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

Bits pack(Parts parts) {
    const std::uint64_t high = (parts.negative ? sign_bit : 0) |
                               static_cast<std::uint64_t>(parts.exponent + exponent_bias) << exponent_shift |
                               static_cast<std::uint64_t>(parts.coefficient >> 64);
    return {static_cast<std::uint64_t>(parts.coefficient), high};
}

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
        if (after_point) --parts.exponent;
        if (c == '0') {
            if (significant > 0) ++zeros;
            continue;
        }
        significant += zeros + 1;
        if (significant > Decimal::max_digits) return {};
        for (; zeros > 0; --zeros) parts.coefficient *= 10;
        parts.coefficient = parts.coefficient * 10 + static_cast<unsigned>(c - '0');
    }
    if (!any_digit) return {};
    parts.exponent = significant == 0 ? 0 : parts.exponent + zeros;
    return parts;
}

}  // namespace

Decimal::Bits Decimal::from_integer(std::int64_t whole) {
    return bits(bid128_from_int64(whole));
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    const auto parts = parse_plain(text);
    if (!parts || parts->exponent < -max_digits) return {};
    if (std::ssize(digits_of(parts->coefficient)) + parts->exponent > max_digits) return {};
    return Decimal(pack(*parts));
}

std::optional<Decimal> Decimal::parse_stored(std::string_view text) {
    const auto mark = std::ranges::find_if(text, [](char c) { return c == 'e' || c == 'E'; });
    auto parts = parse_plain({text.begin(), mark});
    if (!parts) return {};
    if (mark != text.end()) {
        std::string_view power(mark + 1, text.end());
        if (power.starts_with('+')) power.remove_prefix(1);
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
    int decimals = parts.coefficient == 0 ? 0 : -parts.exponent;
    for (; decimals > min_decimals && digits.back() == '0'; --decimals) digits.pop_back();
    for (; decimals < min_decimals; ++decimals) digits.push_back('0');
    if (decimals > 0) {
        const auto places = static_cast<std::size_t>(decimals);
        if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
        digits.insert(digits.size() - places, 1, '.');
    }
    return parts.negative && parts.coefficient != 0 ? '-' + digits : digits;
}

Decimal Decimal::rounded(int decimals) const {
    if (unpack(bits_).exponent >= -decimals) return *this;
    _IDEC_flags flags = 0;
    const Bits step = pack({.coefficient = 1, .exponent = -decimals});
    return Decimal(bits(bid128_quantize(bid(bits_), bid(step), half_away, &flags)));
}

std::optional<Decimal> exact_sum(Decimal a, Decimal b) {
    _IDEC_flags flags = 0;
    const Decimal sum(bits(bid128_add(bid(a.bits_), bid(b.bits_), half_away, &flags)));
    if ((flags & BID_INEXACT_EXCEPTION) != 0) return {};
    return sum;
}

Decimal operator+(Decimal a, Decimal b) {
    _IDEC_flags flags = 0;
    return Decimal(bits(bid128_add(bid(a.bits_), bid(b.bits_), half_away, &flags)));
}

Decimal operator-(Decimal a) {
    return Decimal(bits(bid128_negate(bid(a.bits_))));
}

Decimal operator*(Decimal a, Decimal b) {
    _IDEC_flags flags = 0;
    return Decimal(bits(bid128_mul(bid(a.bits_), bid(b.bits_), half_away, &flags)));
}

Decimal operator/(Decimal a, Decimal b) {
    assert(b != 0);
    _IDEC_flags flags = 0;
    return Decimal(bits(bid128_div(bid(a.bits_), bid(b.bits_), half_away, &flags)));
}

bool operator==(Decimal a, Decimal b) {
    _IDEC_flags flags = 0;
    return bid128_quiet_equal(bid(a.bits_), bid(b.bits_), &flags) != 0;
}

std::weak_ordering operator<=>(Decimal a, Decimal b) {
    if (a == b) return std::weak_ordering::equivalent;
    _IDEC_flags flags = 0;
    return bid128_quiet_less(bid(a.bits_), bid(b.bits_), &flags) != 0 ? std::weak_ordering::less
                                                                      : std::weak_ordering::greater;
}

}  // namespace stockbook
