#pragma once

#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/decimal.h"
#include "platform/value.h"

namespace stockbook {

// All stock of a product costed by weighted average lies in this batch.
inline constexpr std::string_view pooled_batch = "000000000000";

// A row of Tbatch_stock.
struct StockKey {
    Value depot_id;
    Value batchno;
    Value product_id;
};

// Stock rows are told apart by the texts of their keys, as the database tells them apart.
struct StockKeyHash {
    std::size_t operator()(const StockKey& key) const;
    // The same without the depot, for keys that all name rows of one depot.
    static std::size_t in_one_depot(const StockKey& key);
};
struct SameStockKey {
    bool operator()(const StockKey& a, const StockKey& b) const;
};
template <class T>
using StockKeyMap = std::unordered_map<StockKey, T, StockKeyHash, SameStockKey>;
// Of each of these keys, the place of the first that names the same row.
std::vector<std::size_t> first_of_each_row(std::span<const StockKey> keys);

// The figures of a stock row. The module stores no NULL there, but another program may have.
struct StockFigures {
    std::optional<Decimal> qty;
    std::optional<Decimal> price;
};

}  // namespace stockbook
