#include "platform/value.h"

#include <charconv>

#include "platform/text.h"

namespace stockbook {
namespace {

template <class T>
std::optional<Value> if_any(const std::optional<T>& parsed) {
    if (!parsed) return std::nullopt;
    return Value(*parsed);
}

std::optional<long> parse_integer(std::string_view text) {
    long integer = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), integer);
    if (error != std::errc{} || end != text.end()) return {};
    return integer;
}

}  // namespace

std::optional<Value> Value::parse(Type type, std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string bare = type == Type::text ? std::string(text) : trimmed(text);
    if (bare.empty()) return Value();
    if (type == Type::decimal) return if_any(Decimal::parse(bare));
    if (type == Type::date) return if_any(Date::parse(bare));
    return parse_stored(type, bare);
}

std::optional<Value> Value::parse_stored(Type type, std::string_view text) {
    switch (type) {
        case Type::text: return Value(text);
        case Type::integer: return if_any(parse_integer(text));
        case Type::decimal: return if_any(Decimal::parse_stored(text));
        case Type::date: return if_any(Value(DateTime::parse(text)).date());
        case Type::datetime: return if_any(DateTime::parse(text));
    }
    return std::nullopt;
}

bool Value::empty() const {
    const auto* text = get_if<std::string>();
    return text ? text->empty() : is_null();
}

std::string Value::text() const {
    if (const auto* text = get_if<std::string>()) return *text;
    if (const auto* number = get_if<Decimal>()) return number->text();
    if (const auto* integer = get_if<long>()) return std::to_string(*integer);
    if (const auto* date = get_if<Date>()) return date->text();
    if (const auto* moment = get_if<DateTime>()) return moment->text();
    return {};
}

std::optional<long> Value::integer() const {
    if (const auto* integer = get_if<long>()) return *integer;
    return {};
}

std::optional<Decimal> Value::decimal() const {
    if (const auto* number = get_if<Decimal>()) return *number;
    if (const auto* integer = get_if<long>()) return *integer;
    return {};
}

std::optional<Date> Value::date() const {
    if (const auto* date = get_if<Date>()) return *date;
    if (const auto* moment = get_if<DateTime>()) return moment->date;
    return {};
}

std::weak_ordering operator<=>(const Value& a, const Value& b) {
    // Codes are compared far more often than anything else.
    const auto* a_text = a.get_if<std::string>();
    const auto* b_text = b.get_if<std::string>();
    if (a_text && b_text) return *a_text <=> *b_text;
    if (a.data_.index() != b.data_.index() && a.decimal() && b.decimal()) return *a.decimal() <=> *b.decimal();
    return a.data_ <=> b.data_;
}

}  // namespace stockbook
