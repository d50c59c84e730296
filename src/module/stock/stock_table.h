#pragma once

#include <functional>

#include "module/host/host.h"
#include "module/stock/stock_pass.h"

namespace stockbook {

// Tbatch_stock in statements: a row, the rows of a pass, and what a pass has changed in them.
class StockTable {
public:
    explicit StockTable(Host& host) : host_(host) {}

    std::optional<StockFigures> find(const StockKey& key);
    // Hands each of these rows that exists to `found` with its place among them and its row id, in one statement.
    void find_all(const std::vector<StockKey>& keys,
                  const std::function<void(std::size_t place, StockFigures, Value row_id)>& found);
    // Gives each of these rows that exists its figures and its row id, in one statement.
    void read(std::span<PassRow> rows);
    // The shelf life of each of these products that Tproduct has, by its code.
    TextMap<Value> shelf_lives(const std::vector<Value>& products);
    // With one statement for each kind of change. Every row that is changed was read under the lock, and is found
    // again by the row id that its reading gave.
    void write(const std::vector<PassRow>& rows);

private:
    Host& host_;
};

}  // namespace stockbook
