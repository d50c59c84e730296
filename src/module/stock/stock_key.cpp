#include "module/stock/stock_key.h"

#include <string>

#include "platform/repeats.h"

namespace stockbook {
namespace {

// The text of a key's part, without a copy where it is text already.
std::string_view text_in(const Value& part, std::string& spare) {
    if (const auto text = part.as_text()) return *text;
    return spare = part.text();
}

// The hash of a key's part by its text, which is made only where the part is not text already.
std::size_t part_hash(const Value& part) {
    if (const auto text = part.as_text()) return text_hash(*text);
    return text_hash(part.text());
}

}  // namespace

std::size_t StockKeyHash::operator()(const StockKey& key) const {
    return in_one_depot(key) * 31 + part_hash(key.depot_id);
}

std::size_t StockKeyHash::in_one_depot(const StockKey& key) {
    return part_hash(key.product_id) * 31 + part_hash(key.batchno);
}

bool SameStockKey::operator()(const StockKey& a, const StockKey& b) const {
    const auto same = [](const Value& x, const Value& y) {
        const auto x_text = x.as_text();
        const auto y_text = y.as_text();
        if (x_text && y_text) return *x_text == *y_text;
        std::string spare_x;
        std::string spare_y;
        return text_in(x, spare_x) == text_in(y, spare_y);
    };
    return same(a.product_id, b.product_id) && same(a.batchno, b.batchno) && same(a.depot_id, b.depot_id);
}

std::vector<std::size_t> first_of_each_row(std::span<const StockKey> keys) {
    std::vector<std::pair<std::size_t, std::size_t>> hashed;
    hashed.reserve(keys.size());
    for (std::size_t place = 0; place < keys.size(); ++place) hashed.emplace_back(StockKeyHash()(keys[place]), place);
    return first_places(hashed, keys.size(),
                        [&](std::size_t a, std::size_t b) { return SameStockKey()(keys[a], keys[b]); });
}

}  // namespace stockbook
