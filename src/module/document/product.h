#pragma once

#include <array>

#include "module/host/host.h"
#include "platform/text.h"

namespace stockbook {

// A row of Tproduct.
struct Product {
    Value product_id;
    Value name;
    Value model;
    Value specs;
    Value productarea;
    Value unit;
    // "n" suspends it.
    Value useflag;
    // The costing method: "0" by weighted average, "1" batch by batch.
    Value aboutprice;
    // The guide purchase price, the list price and the minimum sale price.
    Value bprice;
    Value price;
    Value sprice;
    // The shelf life in days.
    Value valid_day;

    // Writes what every kind of line copies of its product.
    void describe_in(const RowRef& line) const&;
    // The same, handing those values over to the line.
    void describe_in(const RowRef& line) &&;
    // The same to a line of a store whose columns for them are found once, for many lines.
    struct Columns;
    void describe_in(DataStore& lines, int line, const Columns& columns) &&;
    // The day a batch with this expiry was made.
    Value production_date(const Value& validday_date) const;
};

// The columns of a store's lines that a product's description goes to.
struct Product::Columns {
    explicit Columns(const DataStore& lines);
    std::array<std::size_t, 6> numbers;
};

// Nothing, too, when the look-up fails; the status line then says why.
std::optional<Product> find_product(Host& host, const Value& product_id);
// The same for many, in one statement: each code's product, in the order of the codes. False when the look-up fails,
// and the status line then says why: `found` holds nothing then, which must not be taken for products that are
// missing.
[[nodiscard]] bool find_products(Host& host, const std::vector<Value>& product_ids,
                                 std::vector<std::optional<Product>>& found);

// Whether each line's product is there and in use, unless the database has vouched for the products of the lines
// before one. The server is asked first whether all of them are, which they mostly are; only where some are not is
// each line's `useflag` read, in one more statement.
class UseFlags {
public:
    enum class Use { in_use, suspended, missing };

    UseFlags(Transaction& sqlca, DataStore& lines) : sqlca_(sqlca), lines_(lines) {}

    // The lines before `line` have products that exist and may be used, and `line`, where it is one, has the first
    // product that is missing (nothing) or suspended, with this flag.
    void vouch(int line, std::optional<Value> useflag);
    Use of(const RowRef& line);

private:
    Transaction& sqlca_;
    DataStore& lines_;
    bool read_ = false;
    bool all_in_use_ = false;
    // By line, from the first, where not all are in use; nothing where the product is missing.
    std::vector<std::optional<Value>> flags_;
    int vouched_before_ = 0;
    std::optional<Value> first_unusable_;
};

}  // namespace stockbook
