#include "app/numbering.h"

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
    while (true) {
        const long drawn = sqlca
                               .select_value(
                                   "insert into Tcounter (scope, day, last_drawn) values (?, ?, 1) "
                                   "on conflict (scope, day) do update set last_drawn = Tcounter.last_drawn + 1 "
                                   "returning last_drawn",
                                   {scope, day})
                               .integer()
                               .value();
        long first_free = drawn;
        while (is_taken(number_text(day, first_free))) ++first_free;
        if (first_free == drawn) return number_text(day, drawn);
        // The free number is drawn like any other, or a second workstation could find it too.
        sqlca.execute("update Tcounter set last_drawn = ? where scope = ? and day = ? and last_drawn < ?",
                      {first_free - 1, scope, day, first_free - 1});
    }
}

}  // namespace stockbook
