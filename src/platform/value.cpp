/*
 * Builds, copies, parses and orders the 16-byte cell values. The constructors choose between the
 * room inside the value and memory elsewhere, and record the choice in length_, by which the
 * readers, the copy and release() find the content again. Parsing gives an outer optional for
 * failure, and a NULL value for an emptied cell. Comparison goes through the same readers as
 * everything else.
 */
#include "platform/value.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/text.h"

namespace stockbook {
namespace {

// Keeps a failed parse apart from NULL: handing the empty optional straight to Value would make it
// a valid NULL.
template <class T>
std::optional<Value> if_any(const std::optional<T>& parsed) {
    if (!parsed) return std::nullopt;
    return Value(*parsed);
}

std::optional<long> parse_integer(std::string_view text) {
    long integer = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), integer);
    // The whole text must be used up, so "12a" fails, as does a number too large for long.
    // from_chars skips no blanks and takes no leading plus sign.
    if (error != std::errc{} || end != text.end()) return {};
    return integer;
}

}  // namespace

Value::Value(std::string_view text) : kind_(Kind::text) {
    // 14 bytes still fit inside; a text of 15 gets memory of its own. The bytes inside have no
    // terminating zero, so length_ alone marks their end.
    if (text.size() <= room) {
        text.copy(reinterpret_cast<char*>(storage_), text.size());
        length_ = static_cast<std::uint8_t>(text.size());
        return;
    }
    // The length of a long text is kept in 32 bits, so a larger one is refused before anything is
    // allocated.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("a text too long for a cell");
    char* bytes = new char[text.size()];
    text.copy(bytes, text.size());
    put<0>(bytes);
    put<8>(static_cast<std::uint32_t>(text.size()));
    length_ = far;
}

Value::Value(Decimal number) : kind_(Kind::decimal) {
    // length_ stays 0 for the short form, which is how as<Decimal>() knows to rebuild the number
    // from its parts instead of following an address.
    if (const auto short_number = number.shortened()) {
        put<0>(short_number->coefficient);
        put<8>(short_number->sign_and_exponent);
        return;
    }
    put<0>(static_cast<const Decimal*>(new Decimal(number)));
    length_ = far;
}

// The time of day, in the room that is left beside the date.
Value::Value(DateTime moment) : kind_(Kind::datetime) {
    const auto seconds = moment.time.count();
    // The seconds are narrowed to 32 bits to end at byte 12 of the 14; the check keeps a larger
    // count from being cut short unnoticed.
    if (!std::in_range<std::int32_t>(seconds)) throw std::out_of_range("a time beyond any day");
    put<0>(moment.date);
    put<8>(static_cast<std::int32_t>(seconds));
}

Value::Value(const Value& other) {
    // Copying the bytes would leave two values with one address, and both would delete it.
    // Building from the content gives the copy its own memory, also where the source's text is
    // lent.
    if (other.is_elsewhere()) {
        *this = other.kind_ == Kind::text ? Value(*other.as_text()) : Value(*other.as<Decimal>());
        return;
    }
    std::memcpy(storage_, other.storage_, room);
    length_ = other.length_;
    kind_ = other.kind_;
}

Value& Value::operator=(const Value& other) {
    // The copy is complete before the old content is released, so a failed allocation leaves this
    // value as it was.
    if (this != &other) *this = Value(other);
    return *this;
}

void Value::release() noexcept {
    // Lent text is not far and is left alone. The kind decides which form of delete fits the
    // allocation, so it is reset last.
    if (is_far() && kind_ == Kind::text) delete[] take<char*, 0>();
    if (is_far() && kind_ == Kind::decimal) delete take<const Decimal*, 0>();
    length_ = 0;
    kind_ = Kind::null;
}

std::optional<Value> Value::parse(Type type, std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    // Text is kept as typed, blanks included, while for other types full-width "２０" becomes "20"
    // and a cell of blanks becomes NULL.
    const std::string bare = type == Type::text ? std::string(text) : trimmed(half_width(text));
    if (bare.empty()) return Value();
    // Typed decimals and dates have parsers of their own; integers and datetimes are read as the
    // database's are.
    if (type == Type::decimal) return if_any(Decimal::parse(bare));
    if (type == Type::date) return if_any(Date::parse(bare));
    return parse_stored(type, bare);
}

std::optional<Value> Value::parse_stored(Type type, std::string_view text) {
    switch (type) {
        case Type::text: return Value(text);
        case Type::integer: return if_any(parse_integer(text));
        case Type::decimal: return if_any(Decimal::parse_stored(text));
        // Read as a datetime and cut to its date, so a time of day is dropped; a failed parse
        // passes through as NULL, whose date() is nothing.
        case Type::date: return if_any(Value(DateTime::parse(text)).date());
        case Type::datetime: return if_any(DateTime::parse(text));
    }
    return std::nullopt;
}

bool Value::empty() const {
    const auto text = as_text();
    return text ? text->empty() : is_null();
}

std::string Value::text() const {
    if (const auto text = as_text()) return std::string(*text);
    if (const auto number = as<Decimal>()) return number->text();
    if (const auto integer = as<long>()) return std::to_string(*integer);
    if (const auto date = as<Date>()) return date->text();
    if (const auto moment = as<DateTime>()) return moment->text();
    return {};
}

std::optional<std::string_view> Value::as_text() const {
    if (kind_ != Kind::text) return std::nullopt;
    if (is_elsewhere()) return std::string_view(take<const char*, 0>(), take<std::uint32_t, 8>());
    return std::string_view(reinterpret_cast<const char*>(storage_), length_);
}

std::optional<long> Value::integer() const {
    return as<long>();
}

std::optional<Decimal> Value::decimal() const {
    if (const auto number = as<Decimal>()) return number;
    // An integer counts as a decimal here, unlike in as<Decimal>(), which lets the comparison set
    // 2 before 2.5.
    if (const auto integer = as<long>()) return *integer;
    return {};
}

std::optional<Date> Value::date() const {
    if (const auto date = as<Date>()) return date;
    if (const auto moment = as<DateTime>()) return moment->date;
    return {};
}

std::weak_ordering operator<=>(const Value& a, const Value& b) {
    // Codes are compared far more often than anything else.
    const auto a_text = a.as_text();
    const auto b_text = b.as_text();
    if (a_text && b_text) return *a_text <=> *b_text;
    if (a.kind_ != b.kind_) {
        // Only an integer and a decimal get past this test. Other mixed pairs sort by the order of
        // Kind, so any date comes before any datetime, whatever the days.
        if (a.decimal() && b.decimal()) return *a.decimal() <=> *b.decimal();
        return a.kind_ <=> b.kind_;
    }
    switch (a.kind_) {
        case Value::Kind::integer: return *a.as<long>() <=> *b.as<long>();
        case Value::Kind::decimal: return *a.as<Decimal>() <=> *b.as<Decimal>();
        case Value::Kind::date: return *a.as<Date>() <=> *b.as<Date>();
        case Value::Kind::datetime: return *a.as<DateTime>() <=> *b.as<DateTime>();
        case Value::Kind::null:
        case Value::Kind::text: break;
    }
    // Two NULLs end here; two texts were settled above.
    return std::weak_ordering::equivalent;
}

}  // namespace stockbook
