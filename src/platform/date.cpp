/*
 * Reads dates and times from text, checks them against the calendar and writes them back in fixed
 * widths. Both `parse` functions run a Scanner, which carries on after a mismatch and only
 * remembers it, so its results count only once `took_all` has confirmed that nothing failed and
 * nothing is left over. `Date::of` turns away days that do not exist and years outside 1 to 9999,
 * and `plus_days` keeps to the same range.
 */
#include "platform/date.h"

#include <ctime>

namespace stockbook {
namespace {

namespace chrono = std::chrono;

// Takes numbers and separators off the front of a text, and remembers whether all were there.
class Scanner {
public:
    explicit Scanner(std::string_view text) : rest_(text) {}

    // Takes at most `max_digits` and leaves the rest for the next call: `number(4, 4)` on
    // "20240302" gives 2024 and leaves "0302". No caller asks for more than nine digits, which
    // still fit an int.
    int number(std::size_t min_digits, std::size_t max_digits) {
        int value = 0;
        std::size_t count = 0;
        for (; count < max_digits && count < rest_.size() && rest_[count] >= '0' && rest_[count] <= '9'; ++count) {
            value = value * 10 + (rest_[count] - '0');
        }
        if (count < min_digits) failed_ = true;
        rest_.remove_prefix(count);
        return value;
    }

    bool skip(std::string_view word) {
        if (!rest_.starts_with(word)) return false;
        rest_.remove_prefix(word.size());
        return true;
    }

    bool skip(char one, char other = 0) {
        if (!rest_.starts_with(one) && !(other != 0 && rest_.starts_with(other))) return false;
        rest_.remove_prefix(1);
        return true;
    }

    void expect(char one, char other = 0) {
        if (!skip(one, other)) failed_ = true;
    }

    // "2024-03-02", "2024/3/2", "2024年3月2日" or "20240302".
    std::optional<Date> date() {
        const int year = number(4, 4);
        if (!rest_.empty() && rest_.front() >= '0' && rest_.front() <= '9') {
            // Month and day are read in separate steps because the order in which function
            // arguments are evaluated is not fixed.
            const int month = number(2, 2);
            return Date::of(year, month, number(2, 2));
        }
        if (skip("年")) {
            const int month = number(1, 2);
            if (!skip("月")) failed_ = true;
            const int day = number(1, 2);
            // The closing sign may be missing, so its absence is no failure.
            skip("日");
            return Date::of(year, month, day);
        }
        expect('-', '/');
        const int month = number(1, 2);
        expect('-', '/');
        return Date::of(year, month, number(1, 2));
    }

    bool took_all() const { return !failed_ && rest_.empty(); }

private:
    std::string_view rest_;
    bool failed_ = false;
};

// Lays down `width` zeros and fills them from the right, so 7 in width 2 becomes "07". The number
// must not be negative or have more digits than `width`, or the digits would run into the text
// before it.
void append_digits(std::string& text, long number, std::size_t width) {
    text.append(width, '0');
    for (auto digit = text.rbegin(); number > 0; ++digit, number /= 10) *digit = static_cast<char>('0' + number % 10);
}

}  // namespace

std::optional<Date> Date::of(int year, int month, int day) {
    // Checked as plain ints first, since the chrono types hold only small ranges. `ok` then
    // refuses days the month lacks: 2023-02-29 fails, 2024-02-29 passes.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return {};
    const auto calendar = chrono::year(year) / month / day;
    if (!calendar.ok()) return {};
    return Date(calendar);
}

std::optional<Date> Date::parse(std::string_view text) {
    Scanner scanner(text);
    const auto date = scanner.date();
    return scanner.took_all() ? date : std::nullopt;
}

std::optional<Date> Date::plus_days(long days) const {
    constexpr chrono::sys_days first = chrono::year(1) / 1 / 1;
    constexpr chrono::sys_days last = chrono::year(9999) / 12 / 31;
    // Compares distances instead of adding first, so a huge `days` cannot overflow. From
    // 9999-12-30 the distance to the end is 1, so adding 2 returns nothing.
    if (days < (first - day_).count() || days > (last - day_).count()) return {};
    return Date(day_ + chrono::days(days));
}

std::string Date::text() const {
    const auto day = calendar();
    std::string text;
    append_digits(text, static_cast<int>(day.year()), 4);
    append_digits(text += '-', static_cast<unsigned>(day.month()), 2);
    append_digits(text += '-', static_cast<unsigned>(day.day()), 2);
    return text;
}

DateTime DateTime::now() {
    const std::time_t moment = std::time(nullptr);
    std::tm local{};
    localtime_r(&moment, &local);
    // `tm_year` counts from 1900 and `tm_mon` from 0.
    return {Date::of(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value(),
            chrono::hours(local.tm_hour) + chrono::minutes(local.tm_min) + chrono::seconds(local.tm_sec)};
}

std::optional<DateTime> DateTime::parse(std::string_view text) {
    Scanner scanner(text);
    const auto date = scanner.date();
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The time may be left out, which gives midnight, and so may the seconds. A fraction is read
    // but dropped: "2024-03-02 9:05:07.25" becomes 09:05:07.
    if (scanner.skip(' ', 'T')) {
        hour = scanner.number(1, 2);
        scanner.expect(':');
        minute = scanner.number(1, 2);
        if (scanner.skip(':')) second = scanner.number(1, 2);
        if (scanner.skip('.')) scanner.number(1, 9);
    }
    if (!date || !scanner.took_all() || hour > 23 || minute > 59 || second > 59) return {};
    return DateTime{*date, chrono::hours(hour) + chrono::minutes(minute) + chrono::seconds(second)};
}

std::string DateTime::text() const {
    const chrono::hh_mm_ss clock(time);
    std::string text = date.text();
    append_digits(text += ' ', clock.hours().count(), 2);
    append_digits(text += ':', clock.minutes().count(), 2);
    append_digits(text += ':', clock.seconds().count(), 2);
    return text;
}

}  // namespace stockbook
