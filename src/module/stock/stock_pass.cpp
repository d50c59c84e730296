/*
 * Keeps one entry for each distinct stock row of a pass, so that lines naming the same row work on
 * the same figures. Row numbers, found by key or remembered per line, index into rows_, and finish
 * moves the rows out and clears all state.
 */
#include "module/stock/stock_pass.h"

#include <limits>
#include <utility>

namespace stockbook {
namespace {
constexpr std::size_t no_row = std::numeric_limits<std::size_t>::max();
}  // namespace

std::span<PassRow> StockPass::start(std::span<const StockKey> lines) {
    // Rows left by a pass that was broken off are discarded here, unwritten.
    finish();
    rows_.reserve(lines.size());
    row_numbers_.reserve(lines.size());
    products_.reserve(lines.size());
    line_rows_.assign(lines.size(), no_row);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const StockKey& key = lines[line];
        products_.push_back(key.product_id);
        // The line keeps no_row, and row later finds its entry by the key it is given.
        if (key.batchno.is_null()) continue;
        const auto [number, is_new] = place_of(key);
        line_rows_[line] = number;
        if (is_new) rows_.push_back({.key = key, .was_read = true});
    }
    return rows_;
}

std::pair<std::size_t, bool> StockPass::place_of(const StockKey& key) {
    return row_numbers_.try_emplace(StockKeyHash()(key), rows_.size(),
                                    [&](std::size_t held) { return SameStockKey()(rows_[held].key, key); });
}

PassRow& StockPass::row(const StockKey& key) {
    // Most lines post to the row that was read for them.
    if (line_ < line_rows_.size() && line_rows_[line_] != no_row) {
        PassRow& read_for_line = rows_[line_rows_[line_]];
        if (SameStockKey()(read_for_line.key, key)) return read_for_line;
    }
    const auto [number, is_new] = place_of(key);
    // Adding a row may move the others, so a reference returned earlier must not be kept across
    // this call.
    if (is_new) rows_.push_back({.key = key});
    return rows_[number];
}

std::vector<PassRow> StockPass::finish() {
    std::vector<PassRow> rows = std::exchange(rows_, {});
    row_numbers_.clear();
    line_rows_.clear();
    products_.clear();
    shelf_lives_.reset();
    line_ = 0;
    return rows;
}

}  // namespace stockbook
