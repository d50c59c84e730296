#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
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
};
struct SameStockKey {
    bool operator()(const StockKey& a, const StockKey& b) const;
};
template <class T>
using StockKeyMap = std::unordered_map<StockKey, T, StockKeyHash, SameStockKey>;

// The places of keys that a list holds, each key once: a table of a few bytes a key, which stays in the processor's
// cache far longer than a map of its own copies would as a document grows.
class StockKeyPlaces {
public:
    void reserve(std::size_t keys);
    void clear();
    // The place of the key that `key_at` gives as `key`, or `next` as its place, taken now.
    template <class KeyAt>
    std::pair<std::size_t, bool> try_emplace(const StockKey& key, std::size_t next, const KeyAt& key_at) {
        if ((taken_ + 1) * 2 > slots_.size()) reserve(taken_ + 1);
        const auto hash = static_cast<std::uint32_t>(StockKeyHash()(key));
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.place == 0) {
                slot = {hash, static_cast<std::uint32_t>(next + 1)};
                ++taken_;
                return {next, true};
            }
            if (slot.hash == hash && SameStockKey()(key_at(slot.place - 1), key)) return {slot.place - 1, false};
        }
    }

private:
    // A place counts from 1, and 0 is a free slot.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t place = 0;
    };
    std::vector<Slot> slots_;
    std::size_t taken_ = 0;
};

// The figures of a stock row. The module stores no NULL there, but another program may have.
struct StockFigures {
    std::optional<Decimal> qty;
    std::optional<Decimal> price;
};

}  // namespace stockbook
