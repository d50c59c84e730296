#pragma once

#include <functional>

#include "module/host/host.h"
#include "module/stock/stock_pass.h"

namespace stockbook {

// Which row of the depot a stored line names.
// A stock-take's line counts its own batch where the books hold stock of it, and the pooled one elsewhere.
enum class LineBatch { own, pooled, pooled_unless_by_batch, counted };

// A document's stored lines as a statement in the database reads them, each naming a row of one depot, and the
// figures by which it moves that row.
struct StoredLines {
    std::string_view table;
    // The column of the document's number.
    std::string_view document;
    Value number;
    Value depot_id;
    LineBatch batch;
    std::string_view price = "price";
    // Where true the line's quantity goes out of the row, elsewhere into it.
    bool taken_back = false;
};

// What the rules of a move over stored lines ask of each line's row.
struct MoveRules {
    // A missing row is made, and not refused.
    bool makes_rows = false;
    // A row that is made takes the line's product number and expiry, unless its batch is pooled.
    bool made_with_origin = false;
    // A row may not fall below zero.
    bool keeps_above_zero = false;
    // The row's cost is weighed, and needs the row's price.
    bool weighs = true;
};

// Why a rule refuses a stored line, in the order in which the rules are tried.
enum class Refused {
    no_line_figures = 1,
    no_row,
    bad_expiry,
    no_row_qty,
    too_many_digits,
    below_zero,
    no_row_price,
    // A stock-take's book figures are not those of the row.
    other_qty,
    other_cost,
};

// The first stored line that a rule refuses.
struct RefusedLine {
    Value serial_no;
    Value product_id;
    Value batchno;
    Refused reason;
};

// Tbatch_stock in statements: a row, the rows of a pass, and what a pass has changed in them.
class StockTable {
public:
    explicit StockTable(Host& host) : host_(host) {}

    std::optional<StockFigures> find(const StockKey& key);
    // Hands each of these rows that exists to `found` with its place among them and its row id, in one statement.
    void find_all(std::span<const StockKey> keys,
                  const std::function<void(std::size_t place, StockFigures, Value row_id)>& found);
    // Gives each of these rows that exists its figures and its row id, in one statement.
    void read(std::span<PassRow> rows);
    // The shelf life of each of these products that Tproduct has, by its code.
    TextMap<Value> shelf_lives(const std::vector<Value>& products);
    // With one statement for each kind of change. Every row that is changed was read under the lock, and is found
    // again by the row id that its reading gave.
    void write(const std::vector<PassRow>& rows);

    // What the database does itself where its dialect `posts_in_database`. Each returns the number of lines whose
    // rows it changed or made; a line that a rule refuses changes nothing.
    // The first line that one of the rules refuses, in the order of the lines.
    std::optional<RefusedLine> first_refused(const StoredLines& lines, const MoveRules& rules);
    // Moves each line's quantity into or out of its row, and weighs the cost where the rules do.
    long move(const StoredLines& lines, const MoveRules& rules, int decimals);
    // Makes the row of each line that has none, valued at the line's price.
    long make_missing(const StoredLines& lines, const MoveRules& rules, const Value& remark);
    // A stock-take's: the first line whose count the rules refuse, and each line's row replaced by its count, or made
    // with the remark where it is missing. The counts that a rule refuses change nothing.
    std::optional<RefusedLine> first_miscounted(const StoredLines& lines);
    // The first line from the line numbered `from` on whose book figures are not those of its row: its number and
    // the reason alone.
    std::optional<RefusedLine> first_off_the_books(const StoredLines& lines, int from);
    long replace_counted(const StoredLines& lines);
    long make_counted(const StoredLines& lines, const Value& remark);
    // Gives each line the cost of its row where it holds another, and hands over the lines so written, with the cost.
    void write_costs(const StoredLines& lines, const std::function<void(const Value& serial_no, Value cost)>& written);
    // Fails the work where a statement met other rows than the lines name: the lines have changed under it.
    static void expect(std::size_t written, std::size_t lines);

private:
    // The first line, in line order, whose `refusal` (a case over the line `l` and its stock row `s`, whose
    // arguments come first) is not 0.
    std::optional<RefusedLine> first_line_where(const StoredLines& lines, const std::string& refusal,
                                                Arguments refusal_arguments);

    Host& host_;
};

}  // namespace stockbook
