#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "module/stock/stock_key.h"
#include "platform/repeats.h"
#include "platform/text.h"

namespace stockbook {

// How much of a row a pass has changed, in the order in which each widens the one before.
enum class Change { none, qty, qty_and_price, all, made };

// A stock row as a pass over a document's lines has it.
struct PassRow {
    StockKey key;
    // Nothing while the row does not exist.
    std::optional<StockFigures> figures;
    Change change = Change::none;
    // What the row takes from its origin as it is made or replaced.
    Value product_no;
    Value validday_date;
    Value remark;
    bool was_read = false;
    // Where the database has the row, as its reading under the lock gave it.
    Value row_id;

    void widen(Change to) { change = std::max(change, to); }
};

// The stock rows of one pass over a document's lines: read before the first line, worked on line by line, and written
// after the last.
class StockPass {
public:
    // Starts afresh for the rows of these lines, and returns the rows to read, each once. A key without a batch number
    // stands for a batch that is yet to be drawn.
    std::span<PassRow> start(std::span<const StockKey> lines);
    void at_line(std::size_t line) { line_ = line; }
    // The row as the pass has it. One that was not read joins the pass as missing.
    PassRow& row(const StockKey& key);
    // Ends the pass, and hands over its rows.
    std::vector<PassRow> finish();

    // The products of the lines, in their order.
    const std::vector<Value>& products() const { return products_; }
    // The shelf life of each product, once it has been read.
    std::optional<TextMap<Value>>& shelf_lives() { return shelf_lives_; }

private:
    // The row's place among the pass's rows, which it joins where it is new.
    std::pair<std::size_t, bool> place_of(const StockKey& key);

    std::size_t line_ = 0;
    std::vector<PassRow> rows_;
    PlaceTable row_numbers_;
    // For each line, the row that it was read for, if any.
    std::vector<std::size_t> line_rows_;
    std::vector<Value> products_;
    std::optional<TextMap<Value>> shelf_lives_;
};

}  // namespace stockbook
