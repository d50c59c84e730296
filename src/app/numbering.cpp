#include "app/numbering.h"

#include <limits>

namespace stockbook {
namespace {

std::string number_text(Date day, long count) {
    constexpr std::size_t min_digits = 4;
    std::string text = day.text();
    std::erase(text, '-');
    const std::string digits = std::to_string(count);
    return text.append(min_digits - std::min(min_digits, digits.size()), '0') + digits;
}

}  // namespace

std::string draw_number(Transaction& sqlca, const std::string& scope, Date day,
                        const std::function<bool(const std::string&)>& is_taken) {
    constexpr long largest = std::numeric_limits<long>::max();
    // SQLite would go on past the largest integer as an inexact REAL, and PostgreSQL fails in English.
    const auto exhausted = [&] {
        return DatabaseError("编号计数器已到最大值，" + day.text() + " 不能再编号（" + scope +
                             "）：请管理员检查 Tcounter 表");
    };
    while (true) {
        const auto row = sqlca.select_row(
            "insert into Tcounter (scope, day, last_drawn) values (?, ?, 1) "
            "on conflict (scope, day) do update set last_drawn = Tcounter.last_drawn + 1 "
            "where Tcounter.last_drawn < ? returning last_drawn",
            {scope, day, largest});
        const auto drawn = row ? row->front().integer() : std::nullopt;
        if (!drawn) throw exhausted();
        long first_free = *drawn;
        while (is_taken(number_text(day, first_free))) {
            if (first_free == largest) throw exhausted();
            ++first_free;
        }
        if (first_free == *drawn) return number_text(day, *drawn);
        // The free number is drawn like any other, or a second workstation could find it too.
        sqlca.execute("update Tcounter set last_drawn = ? where scope = ? and day = ? and last_drawn < ?",
                      {first_free - 1, scope, day, first_free - 1});
    }
}

}  // namespace stockbook
