#pragma once

#include "module/host/attempt.h"
#include "module/stock/holding.h"

namespace stockbook {

// All stock of a product costed by weighted average lies in this batch.
inline constexpr std::string_view pooled_batch = "000000000000";

struct StockKey {
    Value depot_id;
    Value batchno;
    Value product_id;
};

// The figures of a stock row. The module stores no NULL there, but another program may have.
struct StockFigures {
    std::optional<Decimal> qty;
    std::optional<Decimal> price;
};

// What a new stock row says about where it came from.
struct Origin {
    Value remark;
    Value product_no;
    // The row's expiry is this and the product's shelf life.
    std::optional<Date> product_date;
};

// What to tell the clerk when there is too little to take out.
struct Shortage {
    std::string no_row_notice;
    Cursor cursor;
};

// The only writer of Tbatch_stock. Whoever writes holds the depot's lock, so a row cannot change between its reading
// and its writing. What cannot be done throws StepFailure.
class Stock {
public:
    explicit Stock(Host& host) : host_(host) {}

    std::optional<StockFigures> find(const StockKey& key);
    // The same for up to `at_a_time` rows of one depot, in one statement.
    static constexpr std::size_t at_a_time = 32;
    std::vector<std::optional<StockFigures>> find_all(const std::vector<StockKey>& keys);

    // Weighs the holding into the row, or makes the row.
    void add(const StockKey& key, Holding incoming, const Origin& origin);
    // Makes a row that must not exist yet.
    void open_batch(const StockKey& key, Holding incoming, const Origin& origin);
    // Lowers the quantity and returns the row's cost. A row that has to be made is valued at the outgoing price.
    Value take_out(const StockKey& key, Holding outgoing, const Origin& origin, const Shortage& shortage);
    // Weighs what undoes a posting into the row that was posted to.
    void reverse(const StockKey& key, Holding correction, std::string_view negative_notice);
    // Overwrites an existing row, all but its remark.
    void replace(const StockKey& key, Holding counted, const Origin& origin);

    // A line's quantity at one of its prices; neither may be NULL.
    Holding holding(const Value& qty, const Value& price);

private:
    [[noreturn]] void fail(std::string reason);
    Decimal sum(const std::optional<Decimal>& held, Decimal change);
    void weigh_in(const StockKey& key, const StockFigures& held, Holding incoming);
    Value expiry(const StockKey& key, const Origin& origin);

    Host& host_;
};

}  // namespace stockbook
