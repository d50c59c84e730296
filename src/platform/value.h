#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/date.h"
#include "platform/decimal.h"

namespace stockbook {

enum class Type { text, integer, decimal, date, datetime };

// The content of a cell or of a database column. A default-constructed value is NULL.
class Value {
public:
    Value() = default;
    Value(std::string text) : data_(std::move(text)) {}
    Value(std::string_view text) : data_(std::in_place_type<std::string>, text) {}
    Value(const char* text) : Value(std::string_view(text)) {}
    Value(long integer) : data_(integer) {}
    Value(int integer) : data_(long{integer}) {}
    Value(Decimal number) : data_(number) {}
    Value(Date date) : data_(date) {}
    Value(DateTime moment) : data_(moment) {}
    template <class T>
    Value(const std::optional<T>& maybe) {
        if (maybe) *this = *maybe;
    }

    // What a clerk typed: an emptied cell is NULL, and a text that is not of the type gives nothing.
    static std::optional<Value> parse(Type type, std::string_view text);
    // What a database holds: nothing when it is not of the type.
    static std::optional<Value> parse_stored(Type type, std::string_view text);

    bool is_null() const { return std::holds_alternative<std::monostate>(data_); }
    // NULL or the empty text; blanks are not empty.
    bool empty() const;

    // Any value as text; NULL gives the empty text.
    std::string text() const;
    // These give nothing for NULL and for a value of another kind.
    std::optional<long> integer() const;
    std::optional<Decimal> decimal() const;
    std::optional<Date> date() const;

    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&data_);
    }

    // Numbers compare as numbers and texts by their bytes. NULL equals NULL and sorts first.
    friend std::weak_ordering operator<=>(const Value& a, const Value& b);
    friend bool operator==(const Value& a, const Value& b) { return (a <=> b) == 0; }

private:
    std::variant<std::monostate, long, Decimal, Date, DateTime, std::string> data_;
};

}  // namespace stockbook
