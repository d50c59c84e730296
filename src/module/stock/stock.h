#pragma once

#include "module/host/attempt.h"
#include "module/stock/holding.h"
#include "platform/text.h"

namespace stockbook {

// All stock of a product costed by weighted average lies in this batch.
inline constexpr std::string_view pooled_batch = "000000000000";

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
// and its writing. A pass over a document's lines reads its rows with one statement, works out what they become here,
// and writes them with one statement for each kind of write. What cannot be done throws StepFailure.
class Stock {
public:
    explicit Stock(Host& host) : host_(host) {}

    std::optional<StockFigures> find(const StockKey& key);
    // The same for many rows, in one statement.
    std::vector<std::optional<StockFigures>> find_all(std::vector<StockKey> keys);

    // Starts a pass over these rows. A key without a batch number stands for a batch that is yet to be drawn.
    void read(const std::vector<StockKey>& keys);
    // The row as the pass has it now.
    std::optional<StockFigures> figures(const StockKey& key);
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
    // Tells the pass which of its lines is being posted.
    void at_line(std::size_t line) { line_ = line; }
    // Ends the pass: writes what it has changed.
    void write();

    // A line's quantity at one of its prices; neither may be NULL.
    Holding holding(const Value& qty, const Value& price);

private:
    // What a row takes from its origin as it is made or replaced.
    struct Provenance {
        Value product_no;
        Value validday_date;
        Value remark;
    };
    // In the order in which each widens the one before.
    enum class Change { none, qty, qty_and_price, all, made };
    struct Row {
        StockKey key;
        // Nothing while the row does not exist.
        std::optional<StockFigures> figures;
        Change change = Change::none;
        Provenance provenance;
        bool was_read = false;
        // Where the database has the row, if it tells.
        Value row_id;
    };

    // Reads these rows and hands each that exists to `found` with its place among them.
    void fetch(std::vector<StockKey> keys,
               const std::function<void(std::size_t place, StockFigures, Value row_id)>& found);
    void fetch_products(const std::vector<StockKey>& keys,
                        const std::function<void(std::size_t place, StockFigures, Value row_id)>& found);
    [[noreturn]] void fail(std::string reason);
    Decimal sum(const std::optional<Decimal>& held, Decimal change);
    Row& row(const StockKey& key);
    void weigh_in(Row& row, Holding incoming);
    void make(Row& row, Holding figures, const Origin& origin);
    void change(Row& row, Change change);
    Value expiry(const StockKey& key, const Origin& origin);
    // What a statement can be sent of a row.
    enum class Cell { depot_id, batchno, product_id, qty, price, product_no, validday_date, remark, row_id };
    // A column of Tbatch_stock and the cell of a row that it is given.
    using Column = std::pair<std::string_view, Cell>;
    static Value cell_of(const Row& row, Cell cell);
    static Type type_of(Cell cell);
    std::string row_id_of_s() const;
    void insert_rows(const std::vector<const Row*>& rows, const std::vector<Column>& columns);
    void update_rows(const std::vector<const Row*>& rows, const std::vector<Column>& columns);
    void send(const std::string& sql, const std::vector<const Row*>& rows, const std::vector<Cell>& sent);

    Host& host_;
    std::size_t line_ = 0;
    std::vector<Row> rows_;
    StockKeyMap<std::size_t> row_numbers_;
    // For each line of the pass, the row that it was read for, if any.
    std::vector<std::size_t> line_rows_;
    std::vector<Value> products_;
    // The shelf life of each product of the pass, read when the first is needed.
    std::optional<TextMap<Value>> shelf_lives_;
};

}  // namespace stockbook
