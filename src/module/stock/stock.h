#pragma once

#include "module/host/attempt.h"
#include "module/stock/holding.h"
#include "module/stock/stock_pass.h"
#include "module/stock/stock_table.h"
#include "platform/many_rows.h"

namespace stockbook {

// What a new stock row says about where it came from.
struct Origin {
    Value remark;
    Value product_no;
    // The row's expiry is this and the product's shelf life.
    std::optional<Date> product_date;
};

// What to tell the clerk when there is too little to take out.
struct Shortage {
    // Worked out only where there is no row.
    std::function<std::string()> no_row_notice;
    Cursor cursor;
};

// The only writer of Tbatch_stock, and its rules. A pass over a stretch of a document's lines reads its rows with one
// statement, works out here what they become, and writes them with one statement for each kind of write. Whoever writes
// holds the depot's lock, so a row cannot change between its reading and its writing. What cannot be done throws
// StepFailure.
class Stock {
public:
    explicit Stock(Host& host) : host_(host), table_(host) {}

    std::optional<StockFigures> find(const StockKey& key) { return table_.find(key); }
    // The same for many rows in one statement, ahead of a pass and outside its lock: the pass takes these rows as they
    // were read, where the database can tell that nothing in it has changed since, rather than read them again. Each
    // read ahead adds to the last.
    std::vector<std::optional<StockFigures>> read_ahead(std::span<const StockKey> keys);
    void forget_read_ahead() { ahead_.reset(); }
    // A stock-take's, found by the database where it posts over the stored lines: the first line from the line
    // numbered `from` on whose book figures are not those of its row now.
    std::optional<RefusedLine> first_off_the_books(const StoredLines& lines, int from) {
        return table_.first_off_the_books(lines, from);
    }

    // Posts each line by `post_line`, given the line's place among these, its row's key. The lines go in stretches of
    // `rows_a_stretch`: the rows of a stretch are read before its first line and written after its last, so that
    // what a stretch works on stays in the processor's cache, and a stretch meets its rows as those before it left
    // them. Rows read ahead that are still as they were serve one pass over all the lines, as no later stretch could
    // take them. A key without a batch number stands for a batch that is yet to be drawn.
    void post(const std::vector<StockKey>& keys, const std::function<void(std::size_t line)>& post_line);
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

    // Whether this database posts a document by statements over its stored lines, rather than by a pass.
    bool posts_in_database() const { return host_.sqlca().connection().dialect().posts_in_database; }
    // `add` for each of so many stored lines. The rows that are missing are made with the remark, and with the line's
    // product number and expiry where `with_origin`, unless the line's batch is pooled.
    void add_stored(const StoredLines& lines, std::size_t count, const Value& remark, bool with_origin);
    // `take_out` for each of so many stored lines, with the rows made where stock may go below zero. A refused line's
    // serial number tells the shortage.
    void take_out_stored(const StoredLines& lines, std::size_t count, const Value& remark,
                         const std::function<Shortage(const Value& serial_no)>& shortage);
    // Gives the stored lines their rows' costs, as `take_out` returns them; `written` is handed each line that this
    // changes.
    void write_costs(const StoredLines& lines, const std::function<void(const Value& serial_no, Value cost)>& written) {
        table_.write_costs(lines, written);
    }
    // `replace` or `open_batch` for each of so many stored lines of a stock-take, none of which opens a batch of its
    // own. Returns the first line whose book figures are not those of its row, and changes nothing then. Where
    // `books_first`, such a line is refused ahead of an earlier line that another rule refuses, as a test of the book
    // figures before the lock would have refused it.
    std::optional<RefusedLine> replace_stored(const StoredLines& lines, std::size_t count, const Value& remark,
                                              bool books_first);
    // `reverse` for each of so many stored lines.
    void reverse_stored(const StoredLines& lines, std::size_t count, std::string_view negative_notice);

    // A line's quantity at one of its prices; neither may be NULL.
    Holding holding(const Value& qty, const Value& price);

private:
    [[noreturn]] void fail(std::string reason);
    void post_stored(const StoredLines& lines, const MoveRules& rules, std::size_t count, const Value& remark,
                     const std::function<Shortage(const Value& serial_no)>& shortage,
                     std::string_view negative_notice = {});
    // Refuses the line as the pass would have refused it: taking out, where there is a shortage to tell.
    [[noreturn]] void refuse(const RefusedLine& line, std::string_view negative_notice,
                             const std::function<Shortage(const Value& serial_no)>& shortage = {});
    Decimal sum(const std::optional<Decimal>& held, Decimal change);
    void weigh_in(PassRow& held, Holding incoming);
    void make(PassRow& row, Holding figures, const Origin& origin);
    Value expiry(const StockKey& key, const Origin& origin);

    // Starts a pass over the rows of these lines.
    void read(std::span<const StockKey> keys);
    // Whether the rows read ahead are as the database holds them now.
    bool read_ahead_holds() const;
    // Whether the pass's rows could all be given their figures as they were read ahead.
    bool take_read_ahead(std::span<PassRow> rows);

    // A row read ahead of a pass, missing or not, and its row id where it exists.
    struct ReadRow {
        StockKey key;
        std::optional<StockFigures> figures;
        Value row_id;
    };
    // Rows read ahead of a pass in the order of their reading, a row read again after its later reading, and the
    // database's state while they were read.
    struct ReadAhead {
        std::vector<ReadRow> rows;
        std::optional<ContentMark> mark;
    };

    Host& host_;
    StockTable table_;
    StockPass pass_;
    std::optional<ReadAhead> ahead_;
};

}  // namespace stockbook
