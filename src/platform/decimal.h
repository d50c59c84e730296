#pragma once

#include <array>
#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stockbook {

// A quantity or an amount of money: 34 significant decimal digits, halves rounded away from zero.
class Decimal {
public:
    static constexpr int max_digits = 34;

    Decimal() : Decimal(0) {}
    Decimal(std::integral auto whole) : bits_(from_integer(whole)) {}

    // A number as a person writes it: a sign, at most 34 digits and a point.
    static std::optional<Decimal> parse(std::string_view text);
    // A number as a database writes it, perhaps with an exponent. One that would have to be rounded is refused.
    static std::optional<Decimal> parse_stored(std::string_view text);

    // A number whose coefficient fits in 64 bits, as that coefficient and the sign and exponent beside it: nearly
    // every figure of the books. A cell keeps it so, in ten bytes.
    struct Short {
        std::uint64_t coefficient;
        std::uint16_t sign_and_exponent;
    };
    std::optional<Short> shortened() const;
    explicit Decimal(Short number);

    // Plain digits, without trailing zeros beyond `min_decimals`.
    std::string text(int min_decimals = 0) const;
    Decimal rounded(int decimals) const;

    // Nothing where the sum has more digits than the type, and `+` would round it.
    friend std::optional<Decimal> exact_sum(Decimal a, Decimal b);

    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a);
    friend Decimal operator-(Decimal a, Decimal b) { return a + -b; }
    friend Decimal operator*(Decimal a, Decimal b);
    friend Decimal operator/(Decimal a, Decimal b);
    friend bool operator==(Decimal a, Decimal b);
    friend std::weak_ordering operator<=>(Decimal a, Decimal b);

private:
    using Bits = std::array<std::uint64_t, 2>;

    explicit Decimal(Bits bits) : bits_(bits) {}
    static Bits from_integer(std::int64_t whole);

    Bits bits_;
};

}  // namespace stockbook
