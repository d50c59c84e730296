#pragma once

#include <functional>
#include <optional>

#include "platform/decimal.h"

namespace stockbook {

// The total of a column over a store's rows, kept while rows change one at a time, so that an edit among thousands of
// lines does not add them all up again. Each row may hold its share, the value that it last added.
// While the total is known:
// 1. it is the exact sum of the shares that the rows hold, whatever their order;
// 2. a row that holds no share is one of `pending_`, whose shares are added when the total is next read;
// 3. a row's share is its value: a row that changes gives its share up first, by `take_out`.
// A total that had to be rounded is never kept, since taking a share out of it would not leave the others' sum.
// Whatever adds or drops rows, or changes them otherwise, forgets the total; the shares stay right.
class RunningSum {
public:
    void forget() {
        total_.reset();
        pending_ = 0;
    }
    // The row's value is about to change.
    void take_out(std::optional<Decimal>& share);
    // `share(row)` is where a row keeps its share, and `value(row)` works it out.
    Decimal total(int rows, const std::function<std::optional<Decimal>&(int row)>& share,
                  const std::function<Decimal(int row)>& value);

private:
    std::optional<Decimal> total_;
    int pending_ = 0;
};

}  // namespace stockbook
