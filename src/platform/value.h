#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/date.h"
#include "platform/decimal.h"

namespace stockbook {

enum class Type { text, integer, decimal, date, datetime };

// The content of a cell or of a database column. A default-constructed value is NULL.
//
// A list holds hundreds of thousands of them, so a value takes 24 bytes: a text of up to 22 bytes lies within it,
// and only a longer one has memory of its own.
class Value {
public:
    Value() noexcept = default;
    Value(std::string_view text);
    Value(const std::string& text) : Value(std::string_view(text)) {}
    Value(const char* text) : Value(std::string_view(text)) {}
    Value(long integer) noexcept { emplace(Kind::integer, integer); }
    Value(int integer) noexcept : Value(long{integer}) {}
    Value(Decimal number) noexcept { emplace(Kind::decimal, number); }
    Value(Date date) noexcept { emplace(Kind::date, date); }
    Value(DateTime moment) noexcept { emplace(Kind::datetime, moment); }
    template <class T>
    Value(const std::optional<T>& maybe) {
        if (maybe) *this = *maybe;
    }

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value() { release(); }

    // What a clerk typed: an emptied cell is NULL, and a text that is not of the type gives nothing.
    static std::optional<Value> parse(Type type, std::string_view text);
    // What a database holds: nothing when it is not of the type.
    static std::optional<Value> parse_stored(Type type, std::string_view text);

    bool is_null() const { return kind_ == Kind::null; }
    // NULL or the empty text; blanks are not empty.
    bool empty() const;

    // Any value as text; NULL gives the empty text.
    std::string text() const;
    // The text of a text value. It lies in this value, and lasts while the value is neither changed nor moved.
    std::optional<std::string_view> as_text() const;
    // These give nothing for NULL and for a value of another kind.
    std::optional<long> integer() const;
    std::optional<Decimal> decimal() const;
    std::optional<Date> date() const;

    // For the kinds other than text.
    template <class T>
    const T* get_if() const {
        return kind_ == kind_of<T>() ? std::launder(reinterpret_cast<const T*>(storage_)) : nullptr;
    }

    // Numbers compare as numbers and texts by their bytes. NULL equals NULL and sorts first.
    friend std::weak_ordering operator<=>(const Value& a, const Value& b);
    friend bool operator==(const Value& a, const Value& b) { return (a <=> b) == 0; }

private:
    // In the order in which values of different kinds sort.
    enum class Kind : std::uint8_t { null, integer, decimal, date, datetime, text };

    static constexpr std::size_t room = 22;
    // In `length_`, for a text that lies elsewhere.
    static constexpr std::uint8_t far = 0xff;

    // A longer text: its bytes and their number.
    struct Far {
        char* bytes;
        std::size_t size;
    };

    template <class T>
    static constexpr Kind kind_of() {
        if constexpr (std::is_same_v<T, long>) return Kind::integer;
        if constexpr (std::is_same_v<T, Decimal>) return Kind::decimal;
        if constexpr (std::is_same_v<T, Date>) return Kind::date;
        if constexpr (std::is_same_v<T, DateTime>) return Kind::datetime;
        static_assert(std::is_same_v<T, long> || std::is_same_v<T, Decimal> || std::is_same_v<T, Date> ||
                      std::is_same_v<T, DateTime>);
        return Kind::null;
    }

    template <class T>
    void emplace(Kind kind, const T& content) noexcept {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= room && alignof(T) <= 8);
        new (storage_) T(content);
        kind_ = kind;
    }

    bool is_far() const { return kind_ == Kind::text && length_ == far; }
    const Far& far_text() const { return *std::launder(reinterpret_cast<const Far*>(storage_)); }
    void release() noexcept;

    // Each kind is trivially copyable, and so is a value whose text lies within it.
    alignas(8) std::byte storage_[room]{};
    // A text's length where it lies within the value, else `far`.
    std::uint8_t length_ = 0;
    Kind kind_ = Kind::null;
};

static_assert(sizeof(Value) == 24);

}  // namespace stockbook
