/*
 * Checks decimals, dates and the value type that holds them, mostly by parsing a text and
 * comparing what is printed, ordered or rounded with a figure worked out beforehand. Small helpers
 * turn a parse result into a string or a number, so that most tests are tables of cases. Typed and
 * stored decimals are read by different rules: an exponent is refused in the first and taken in
 * the second. The tests of copies and moves use contents on both sides of the size that fits
 * within a value, since the two are kept differently. One test carries the rounding into the
 * weighted cost of stock.
 */
#include <gtest/gtest.h>

#include "module/stock/holding.h"
#include "platform/value.h"

namespace stockbook {
namespace {

// For texts known to parse. It reads by the rules for typed input, so a figure with an exponent
// has to go through stored() instead.
Decimal number(std::string_view text) {
    return Decimal::parse(text).value();
}

// Folds the three outcomes into one string, which keeps a refusal apart from a blank: "1e3" gives
// "refused", while two spaces give "NULL".
std::string parsed(Type type, std::string_view text) {
    const auto value = Value::parse(type, text);
    return !value ? "refused" : value->is_null() ? "NULL" : value->text();
}

TEST(Decimal, TakesOnlyWhatItHoldsExactly) {
    // The longest coefficient a decimal holds is 34 digits. A 35th is refused rather than rounded,
    // even in 1 followed by 34 zeros, but the sixty zeros after "1." cost nothing because they
    // don't change the value.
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
        {"--1", "refused"},       {"1 2", "refused"},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(parsed(Type::decimal, typed), expected) << typed;

    // The printed text never falls back to an exponent: 1.0e+20 comes out as 1 with twenty zeros.
    // An exponent beyond the range gives no value.
    EXPECT_EQ(Decimal::parse_stored("1.0e+20").value().text(), "100000000000000000000");
    EXPECT_FALSE(Decimal::parse_stored("1e9999"));
    // The argument is the least number of decimals, not a rounding: 3 is padded to 3.00, but
    // -0.125 keeps its third decimal.
    EXPECT_EQ(number("3").text(2), "3.00");
    EXPECT_EQ(number("-0.125").text(2), "-0.125");
}

TEST(Decimal, RoundsHalvesAwayFromZero) {
    // Besides the halves, these cover a result of zero, which must lose its minus sign, and a
    // carry through all the digits: 99.995 becomes 100.
    for (const auto& [exact, rounded] : {std::pair{"0.125", "0.13"},
                                         {"-0.125", "-0.13"},
                                         {"2.675", "2.68"},
                                         {"0.12499", "0.12"},
                                         {"-0.004", "0"},
                                         {"99.995", "100"}}) {
        EXPECT_EQ(number(exact).rounded(2).text(), rounded);
    }
    // With 34 digits before the point there is no room for two decimals, so rounding has to return
    // the number as it is.
    EXPECT_EQ(number(std::string(34, '9')).rounded(2).text(), std::string(34, '9'));
}

TEST(Decimal, SaysWhenASumWouldBeRounded) {
    EXPECT_EQ(exact_sum(number("0.3") - number("0.1"), number("-0.2")), Decimal(0));
    // The sum would need 35 digits, 34 nines and a 5 after the point, so there is no result
    // instead of a rounded one.
    EXPECT_FALSE(exact_sum(number(std::string(34, '9')), number("0.5")));
}

Decimal stored(std::string_view text) {
    return Decimal::parse_stored(text).value();
}

// Short figures are summed and multiplied exactly; whatever does not fit 34 digits is rounded as the standard says.
TEST(Decimal, SumsAndMultipliesExactlyOrRoundsToThirtyFourDigits) {
    const std::string twenty_one_digits = "100000000000000000001";
    for (const auto& [a, b, sum, product] : {
             std::tuple{"1.5", "2.25", "3.75", "3.375"},
             {"-1.5", "0.5", "-1", "-0.75"},
             {"0.1", "-0.1", "0", "-0.01"},
             {"-3", "-4", "-7", "12"},
             {"0", "-2.5", "-2.5", "0"},
             {"1e20", "0.000001", "100000000000000000000.000001", "100000000000000"},
             {"1e30", "1e-10", "1000000000000000000000000000000", "100000000000000000000"},
             {twenty_one_digits.c_str(), twenty_one_digits.c_str(), "200000000000000000002",
              "10000000000000000000200000000000000000000"},
         }) {
        EXPECT_EQ((stored(a) + stored(b)).text(), sum) << a << " + " << b;
        EXPECT_EQ((stored(a) * stored(b)).text(), product) << a << " × " << b;
    }
    // Adding 1 gives 10^34 exactly. Adding 0.5 lands halfway between two numbers of 34 digits and
    // is rounded up to that same 10^34.
    EXPECT_EQ((number(std::string(34, '9')) + number("1")).text(), "1" + std::string(34, '0'));
    EXPECT_EQ((number(std::string(34, '9')) + number("0.5")).text(), "1" + std::string(34, '0'));
    // The exact product ends in 1 and has 35 digits, one too many, so that last digit becomes 0.
    EXPECT_EQ((number(std::string(17, '9')) * number(std::string(18, '9'))).text(),
              "99999999999999998900000000000000000");
}

TEST(Decimal, ComparesByValueWhateverTheExponents) {
    for (const auto& [a, b, order] : {std::tuple{"2.50", "2.5", 0},
                                      {"-0", "0", 0},
                                      {"0", "0.000", 0},
                                      {"-1", "0.5", -1},
                                      {"0", "-0.001", 1},
                                      {"1e30", "999999.99", 1},
                                      {"-1e30", "-5", -1},
                                      {"1e-30", "0", 1},
                                      {"1e40", "1e39", 1},
                                      {"-1e40", "-1e39", -1},
                                      {"12.5", "125e-1", 0}}) {
        const auto compared = stored(a) <=> stored(b);
        EXPECT_EQ(compared < 0 ? -1 : compared > 0 ? 1 : 0, order) << a << " <=> " << b;
        // Equality is checked beside the ordering because the two must agree: 12.5 and 125e-1
        // differ in coefficient and exponent and still have to be equal.
        EXPECT_EQ(stored(a) == stored(b), order == 0) << a << " == " << b;
    }
}

// n at 1.00 and n at 1.01 cost exactly 1.005, whatever n is.
TEST(WeightedCost, NeverMisroundsAnExactHalf) {
    for (int qty = 1; qty <= 2000; ++qty) {
        // For a quantity of 3, the amounts 3 and 3.03 make 6.03, and over 6 pieces that is 1.005,
        // which rounds away from zero to 1.01. An error in the last digit of any step before the
        // rounding could tip it to 1.00.
        ASSERT_EQ(weighed_in({qty, 1}, {qty, number("1.01")}, 2).price.text(), "1.01") << qty;
    }
}

TEST(Date, TakesOnlyDaysOfTheCalendar) {
    // Slashes and one-digit months or days are taken, but the year needs four digits and can't be
    // 0. A time after the day is refused, not cut off.
    for (const auto& [typed, expected] : {std::pair{"2024-02-29", "2024-02-29"},
                                          {"2024/3/1", "2024-03-01"},
                                          {"2023-02-29", "refused"},
                                          {"2024-13-01", "refused"},
                                          {"24-03-01", "refused"},
                                          {"0000-01-01", "refused"},
                                          {"2024-03-01 09:00", "refused"}}) {
        EXPECT_EQ(parsed(Type::date, typed), expected) << typed;
    }
    // A day alone means midnight, and missing seconds are zero. An hour without minutes is
    // refused, and so is 24:00:00.
    for (const auto& [typed, expected] : {std::pair{"2024-03-01", "2024-03-01 00:00:00"},
                                          {"2024-03-01 9:05", "2024-03-01 09:05:00"},
                                          {"2024-03-01 24:00:00", "refused"},
                                          {"2024-03-01 09", "refused"}}) {
        EXPECT_EQ(parsed(Type::datetime, typed), expected) << typed;
    }
    const Date last_day = Date::parse("9999-12-31").value();
    EXPECT_FALSE(last_day.plus_days(1));
    // The lowest long is a step no calendar can take, and it must give no date rather than
    // overflow in the calculation.
    EXPECT_FALSE(last_day.plus_days(std::numeric_limits<long>::min()));
}

// As a Chinese keyboard types them: full-width in that mode, and dates in words or as eight digits.
TEST(Value, ReadsWhatAChineseKeyboardTypes) {
    // Width is forgiven for digits, signs, the point and spaces, even mixed within one number, but
    // not for a comma, an exponent or the full stop 。. A text column keeps its full-width
    // characters. In a date the final 日 may be left out but not doubled, and a date without
    // separators needs exactly eight digits.
    for (const auto& [type, typed, expected] : {
             std::tuple{Type::decimal, "２０", "20"},
             {Type::decimal, "３．５", "3.5"},
             {Type::decimal, "－２", "-2"},
             {Type::decimal, "　＋１２．５０　", "12.5"},
             {Type::decimal, "1２.５", "12.5"},
             {Type::integer, "－１５", "-15"},
             {Type::decimal, "２０。", "refused"},
             {Type::decimal, "２，０００", "refused"},
             {Type::decimal, "二十", "refused"},
             {Type::decimal, "２ｅ３", "refused"},
             {Type::decimal, "　", "NULL"},
             {Type::text, "３．５", "３．５"},
             {Type::date, "2024年3月2日", "2024-03-02"},
             {Type::date, "２０２４年０３月０２日", "2024-03-02"},
             {Type::date, "2024年3月2", "2024-03-02"},
             {Type::date, "20240302", "2024-03-02"},
             {Type::date, "２０２４－０３－０２", "2024-03-02"},
             {Type::date, "2024年2月30日", "refused"},
             {Type::date, "2024年3日", "refused"},
             {Type::date, "2024年3月2日日", "refused"},
             {Type::date, "2024032", "refused"},
             {Type::date, "202403021", "refused"},
             {Type::date, "2024-0302", "refused"},
             {Type::datetime, "2024年3月2日 9:05", "2024-03-02 09:05:00"},
             {Type::datetime, "20240302 ０９：０５", "2024-03-02 09:05:00"},
         }) {
        EXPECT_EQ(parsed(type, typed), expected) << typed;
    }
}

// A text lies within its value up to 14 bytes, and elsewhere beyond.
TEST(Value, KeepsTextsOfEveryLengthThroughCopiesAndMoves) {
    const std::string chinese = "不锈钢内六角螺丝";
    // 13, 14 and 15 bytes lie around the limit. The Chinese text takes 24 bytes in UTF-8 although
    // it has only eight characters, so it lies beyond it.
    for (const std::string& text : {std::string(), std::string(13, 'a'), std::string(14, 'b'), std::string(15, 'c'),
                                    chinese, chinese + chinese + chinese}) {
        const Value original(text);
        Value copy = original;
        Value moved = std::move(copy);
        // Starts with 30 bytes, beyond the limit, so the assignment has to replace a text kept
        // elsewhere, at times by one that fits within.
        Value assigned(std::string(30, 'x'));
        assigned = moved;
        // Assigning a value to itself must not release the text before it is copied.
        assigned = static_cast<const Value&>(assigned);
        Value overwritten("short");
        overwritten = std::move(moved);
        // The values that were moved from are left out, as nothing is expected of their contents.
        for (const Value* each : std::initializer_list<const Value*>{&original, &assigned, &overwritten}) {
            EXPECT_EQ(each->as_text(), text) << text;
            EXPECT_EQ(each->text(), text);
            EXPECT_EQ(each->empty(), text.empty());
        }
        EXPECT_EQ(Value(text), original);
    }
    // A default string_view has a null data pointer, and it must still make an empty text, not a
    // null value.
    EXPECT_EQ(Value(std::string_view()).as_text(), "");
    EXPECT_FALSE(Value().as_text());
    EXPECT_FALSE(Value(7).as_text());
    EXPECT_TRUE(Value().empty());
    EXPECT_FALSE(Value(" ").empty());
}

// A number lies within its value while its coefficient fits in 64 bits, and elsewhere beyond.
TEST(Value, KeepsNumbersOfEveryLengthThroughCopiesAndMoves) {
    const std::string widest = "-" + std::string(34, '9');
    // 18446744073709551615 is 2^64 - 1, the largest coefficient that fits, and the next number is
    // the first that doesn't. The one with four decimals has that same coefficient of 2^64, so the
    // point makes no difference to where it is kept.
    for (const std::string& text :
         std::initializer_list<std::string>{"0", "-0.00", "7.50", "18446744073709551615", "18446744073709551616",
                                            "-1844674407370955.1616", "0.000000000000000000000000000000001", widest}) {
        const Decimal number = Decimal::parse(text).value();
        const Value original(number);
        Value copy = original;
        Value moved = std::move(copy);
        Value assigned(number + number);
        assigned = moved;
        assigned = static_cast<const Value&>(assigned);
        Value overwritten(Decimal::parse(widest).value());
        overwritten = std::move(moved);
        for (const Value* each : std::initializer_list<const Value*>{&original, &assigned, &overwritten}) {
            ASSERT_TRUE(each->decimal()) << text;
            EXPECT_EQ(each->text(), number.text());
            EXPECT_EQ(*each, Value(number));
        }
        // This holds for the widest number too: it is negative, so adding 1 gives a number of 34
        // digits again and nothing is rounded away.
        EXPECT_LT(Value(number), Value(number + Decimal(1))) << text;
    }
    const DateTime moment{Date::parse("2024-03-01").value(), std::chrono::seconds(86'399)};
    EXPECT_EQ(Value(moment).as<DateTime>(), moment);
    EXPECT_EQ(Value(moment).date(), moment.date);
    // as<> gives only the type that is held, so a moment is no Date and the integer 7 no Decimal.
    // date() and decimal() convert instead.
    EXPECT_FALSE(Value(moment).as<Date>());
    EXPECT_THROW(Value(DateTime{moment.date, std::chrono::seconds(1L << 40)}), std::out_of_range);
    EXPECT_FALSE(Value(7).as<Decimal>());
    EXPECT_EQ(Value(7).decimal(), Decimal(7));
}

TEST(Value, OrdersNumbersAsNumbersAndTextsByTheirBytes) {
    const std::string long_text(14, 'a');
    const Date day = Date::parse("2024-03-01").value();
    // Null comes before everything, even an empty text or -5, and numbers come before texts, so
    // "9" is greater than 9. Texts go byte by byte, which puts "10" before "9". A day comes before
    // the moment of its own midnight, so the two are never equal.
    const std::vector<std::tuple<Value, Value, std::weak_ordering>> cases{
        {Value(), Value(), std::weak_ordering::equivalent},
        {Value(), Value(""), std::weak_ordering::less},
        {Value(), Value(-5), std::weak_ordering::less},
        {Value(2), Value(number("1.5")), std::weak_ordering::greater},
        {Value(2), Value(number("2.00")), std::weak_ordering::equivalent},
        {Value(number("-0.5")), Value(number("0.25")), std::weak_ordering::less},
        {Value(long_text), Value(long_text + "a"), std::weak_ordering::less},
        {Value(long_text + "b"), Value(long_text + "a"), std::weak_ordering::greater},
        {Value("z"), Value("不"), std::weak_ordering::less},
        {Value("10"), Value("9"), std::weak_ordering::less},
        {Value("9"), Value(9), std::weak_ordering::greater},
        {Value(day), Value(DateTime{day}), std::weak_ordering::less},
        {Value(day), Value(day.plus_days(1)), std::weak_ordering::less},
        {Value(DateTime{day, std::chrono::seconds(1)}), Value(DateTime{day}), std::weak_ordering::greater},
    };
    for (const auto& [a, b, order] : cases) {
        EXPECT_EQ(a <=> b, order) << a.text() << " against " << b.text();
        // Comparing 0 with an ordering turns it round, so this requires the swapped operands to
        // give the exact opposite.
        EXPECT_EQ(b <=> a, 0 <=> (a <=> b)) << a.text() << " against " << b.text();
    }
}

}  // namespace
}  // namespace stockbook
