#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// A list holds millions of them, so a value takes 16 bytes. A text of up to 14 bytes lies within it, and so does a
// number whose coefficient fits in 64 bits, which is nearly every figure of the books; only a longer text or number
// lies elsewhere, in memory of its own, or a text in memory that the rows of a list share.
class Value {
public:
    Value() noexcept = default;
    Value(std::string_view text);
    Value(const std::string& text) : Value(std::string_view(text)) {}
    Value(const char* text) : Value(std::string_view(text)) {}
    Value(long integer) noexcept : kind_(Kind::integer) { put<0>(integer); }
    Value(int integer) noexcept : Value(long{integer}) {}
    Value(Decimal number);
    Value(Date date) noexcept : kind_(Kind::date) { put<0>(date); }
    Value(DateTime moment);
    template <class T>
    Value(const std::optional<T>& maybe) {
        if (maybe) *this = *maybe;
    }

    Value(const Value& other);
    // What lies elsewhere changes hands: a text leaves the empty text behind, and a number NULL.
    Value(Value&& other) noexcept { take_content_of(other); }
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept {
        if (this == &other) return *this;
        if (is_far()) release();
        take_content_of(other);
        return *this;
    }
    ~Value() {
        if (is_far()) release();
    }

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

    // For the kinds other than text: the content, where the value is of exactly that kind.
    template <class T>
    std::optional<T> as() const;

    // A text that lies elsewhere in memory of its own moves its bytes to those that `place(size)` gives, where it
    // gives any. The value does not own them: they must outlast it and every value that it is moved to. A copy has its
    // own again.
    template <class Place>
    void lodge_text(Place&& place) {
        if (kind_ != Kind::text || !is_far()) return;
        const auto size = take<std::uint32_t, 8>();
        char* const lodged = place(std::size_t{size});
        if (lodged == nullptr) return;
        char* const own = take<char*, 0>();
        std::memcpy(lodged, own, size);
        delete[] own;
        put<0>(lodged);
        length_ = lent;
    }

    // Numbers compare as numbers and texts by their bytes. NULL equals NULL and sorts first.
    friend std::weak_ordering operator<=>(const Value& a, const Value& b);
    friend bool operator==(const Value& a, const Value& b) { return (a <=> b) == 0; }

private:
    // In the order in which values of different kinds sort.
    enum class Kind : std::uint8_t { null, integer, decimal, date, datetime, text };

    static constexpr std::size_t room = 14;
    // In `length_`, for a text or a number that lies elsewhere: a text's bytes, whose number follows the address, or
    // a Decimal. A far one is the value's own, a lent text's bytes are not.
    static constexpr std::uint8_t far = 0xff;
    static constexpr std::uint8_t lent = 0xfe;

    // Each part of a value has its place in `storage_`, and is copied in and out whole. A part may be a pointer, whose
    // own size is the one meant where clang-tidy suspects the size of what it points to.
    template <std::size_t offset, class T>
    void put(const T& part) noexcept {
        static_assert(std::is_trivially_copyable_v<T> &&
                      offset + sizeof(T) <= room);         // NOLINT(bugprone-sizeof-expression)
        std::memcpy(storage_ + offset, &part, sizeof(T));  // NOLINT(bugprone-sizeof-expression)
    }
    template <class T, std::size_t offset>
    T take() const noexcept {
        static_assert(offset + sizeof(T) <= room);               // NOLINT(bugprone-sizeof-expression)
        std::array<std::byte, sizeof(T)> part;                   // NOLINT(bugprone-sizeof-expression)
        std::memcpy(part.data(), storage_ + offset, sizeof(T));  // NOLINT(bugprone-sizeof-expression)
        return std::bit_cast<T>(part);
    }

    bool is_far() const { return length_ == far; }
    bool is_elsewhere() const { return length_ >= lent; }
    // For a value that holds nothing elsewhere.
    void take_content_of(Value& other) noexcept {
        std::memcpy(storage_, other.storage_, room);
        length_ = other.length_;
        kind_ = other.kind_;
        if (!other.is_elsewhere()) return;
        other.length_ = 0;
        if (other.kind_ == Kind::decimal) other.kind_ = Kind::null;
    }
    void release() noexcept;

    // Each kind is trivially copyable, and so is a value whose content lies within it. The first 8 bytes hold an
    // integer, a date, a short number's coefficient or the address of what lies elsewhere; the next hold a time of
    // day, a short number's sign and exponent, or the length of a text that lies elsewhere.
    alignas(8) std::byte storage_[room]{};
    // A text's length where it lies within the value, else `far` or `lent`.
    std::uint8_t length_ = 0;
    Kind kind_ = Kind::null;
};

template <>
inline std::optional<long> Value::as() const {
    if (kind_ != Kind::integer) return {};
    return take<long, 0>();
}

template <>
inline std::optional<Decimal> Value::as() const {
    if (kind_ != Kind::decimal) return {};
    if (is_far()) return *take<const Decimal*, 0>();
    return Decimal(Decimal::Short{take<std::uint64_t, 0>(), take<std::uint16_t, 8>()});
}

template <>
inline std::optional<Date> Value::as() const {
    if (kind_ != Kind::date) return {};
    return take<Date, 0>();
}

template <>
inline std::optional<DateTime> Value::as() const {
    if (kind_ != Kind::datetime) return {};
    return DateTime{take<Date, 0>(), std::chrono::seconds(take<std::int32_t, 8>())};
}

static_assert(sizeof(Value) == 16);

}  // namespace stockbook
