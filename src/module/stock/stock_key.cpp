#include "module/stock/stock_key.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <string>

namespace stockbook {
namespace {

// The text of a key's part, without a copy where it is text already.
std::string_view text_in(const Value& part, std::string& spare) {
    if (const auto text = part.as_text()) return *text;
    return spare = part.text();
}

}  // namespace

std::size_t StockKeyHash::operator()(const StockKey& key) const {
    std::string spare;
    std::size_t hash = 0;
    for (const Value* part : {&key.depot_id, &key.batchno, &key.product_id}) {
        hash = hash * 31 + std::hash<std::string_view>()(text_in(*part, spare));
    }
    return hash;
}

bool SameStockKey::operator()(const StockKey& a, const StockKey& b) const {
    std::string spare_a;
    std::string spare_b;
    const auto same = [&](const Value& x, const Value& y) { return text_in(x, spare_a) == text_in(y, spare_b); };
    return same(a.product_id, b.product_id) && same(a.batchno, b.batchno) && same(a.depot_id, b.depot_id);
}

// At most half the slots are taken, so that a search seldom passes more than one or two.
void StockKeyPlaces::reserve(std::size_t keys) {
    assert(keys < std::numeric_limits<std::uint32_t>::max() / 2 && "a place fits the slot");
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, keys * 2));
    if (size <= slots_.size()) return;
    std::vector<Slot> slots(size);
    for (const Slot& slot : slots_) {
        if (slot.place == 0) continue;
        std::size_t at = slot.hash & (size - 1);
        while (slots[at].place != 0) at = (at + 1) & (size - 1);
        slots[at] = slot;
    }
    slots_ = std::move(slots);
}

void StockKeyPlaces::clear() {
    std::ranges::fill(slots_, Slot{});
    taken_ = 0;
}

}  // namespace stockbook
