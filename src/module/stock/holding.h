#pragma once

#include "platform/decimal.h"

namespace stockbook {

// A quantity at a unit cost.
struct Holding {
    Decimal qty;
    Decimal price;

    Decimal value() const { return qty * price; }
    // Weighing this in takes the holding back out.
    Holding reversed() const { return {-qty, price}; }
};

// An emptied row has nothing left to carry a cost, so its cost is 0.
inline Holding weighed_in(Holding held, Holding incoming, int decimals) {
    const Decimal qty = held.qty + incoming.qty;
    if (qty == 0) return {qty, 0};
    return {qty, ((held.value() + incoming.value()) / qty).rounded(decimals)};
}

}  // namespace stockbook
