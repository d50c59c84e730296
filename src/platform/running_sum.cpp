/*
 * Adjusts a known total by the shares of changed rows, and adds up all rows only when no exact
 * total is held.
 */
#include "platform/running_sum.h"

namespace stockbook {

void RunningSum::take_out(std::optional<Decimal>& share) {
    // A row that changes twice between reads has no share the second time, so `pending_` counts it
    // once.
    if (!share) return;
    const auto rest = total_ ? exact_sum(*total_, -*share) : std::nullopt;
    share.reset();
    if (!rest) return forget();
    total_ = rest;
    ++pending_;
}

Decimal RunningSum::total(int rows, const std::function<std::optional<Decimal>&(int row)>& share,
                          const std::function<Decimal(int row)>& value) {
    for (int row = 1; total_ && pending_ > 0 && row <= rows; ++row) {
        std::optional<Decimal>& pending = share(row);
        if (pending) continue;
        pending = value(row);
        --pending_;
        // An inexact sum empties `total_`, which ends the loop and leads to the full sum below.
        total_ = exact_sum(*total_, *pending);
    }
    if (total_) return *total_;

    pending_ = 0;
    Decimal sum;
    bool exact = true;
    for (int row = 1; row <= rows; ++row) {
        std::optional<Decimal>& each = share(row);
        if (!each) each = value(row);
        const auto exact_total = exact ? exact_sum(sum, *each) : std::nullopt;
        // Once false it stays false: the remaining rows are added with rounding, and the sum is
        // returned but not kept.
        exact = exact_total.has_value();
        sum = exact ? *exact_total : sum + *each;
    }
    if (exact) total_ = sum;
    return sum;
}

}  // namespace stockbook
