#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace stockbook {

// A calendar day in the years 1 to 9999.
class Date {
public:
    static std::optional<Date> of(int year, int month, int day);
    // "2024-03-01"; also "2024-3-1", "2024/3/1", "2024年3月1日" and "20240301".
    static std::optional<Date> parse(std::string_view text);

    std::chrono::year_month_day calendar() const { return day_; }
    // Nothing when that day is off the calendar.
    std::optional<Date> plus_days(long days) const;
    std::string text() const;

    auto operator<=>(const Date&) const = default;

private:
    explicit Date(std::chrono::sys_days day) : day_(day) {}

    std::chrono::sys_days day_;
};

// A moment on the wall clock, to the second and without a time zone.
struct DateTime {
    Date date;
    std::chrono::seconds time{0};

    static DateTime now();
    // A date, alone or followed by "09:00" or "09:00:00". Fractions of a second are dropped.
    static std::optional<DateTime> parse(std::string_view text);

    std::string text() const;

    auto operator<=>(const DateTime&) const = default;
};

}  // namespace stockbook
