#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/transaction.h"

namespace stockbook {

// A column of a table, and the type of its cells.
struct SentColumn {
    std::string_view name;
    Type type = Type::text;
};

// A column by which a statement finds the table's row that a sent row stands for.
struct Match {
    enum class By {
        value,
        // NULL matches NULL.
        value_or_null,
        // The row id that a look-up under the unit of work's lock gave; the column's name and type are the database's.
        row_id,
    };
    std::string_view name;
    Type type = Type::text;
    By by = By::value;
};
inline constexpr Match by_row_id{.by = Match::By::row_id};

// A statement that writes many rows of a table at once, each row sent with a cell for each column that the statement
// names, in that order: the columns that it writes, and then those that find the row.
class ManyRows {
public:
    // None yet, for a statement that is built when it is first needed.
    ManyRows() = default;
    static ManyRows insert(Transaction& transaction, std::string_view table, const std::vector<SentColumn>& columns);
    static ManyRows update(Transaction& transaction, std::string_view table, const std::vector<SentColumn>& columns,
                           const std::vector<Match>& found_by);
    // Deletes the rows whose `key` holds one of the sent cells.
    static ManyRows remove(Transaction& transaction, std::string_view table, SentColumn key);

    bool empty() const { return sql_.empty(); }
    // Every sent row must meet one row of the table, else the work fails with `unmet`. Nothing is sent for no rows.
    void write(Transaction& transaction, const std::vector<Record>& rows, std::string_view unmet) const;
    void write(Transaction& transaction, const SentRowsRef& rows, std::string_view unmet) const;

private:
    ManyRows(std::string sql, std::size_t cells, std::string row_of_marks = {}, std::size_t rows_at_once = 0)
        : sql_(std::move(sql)), cells_(cells), row_of_marks_(std::move(row_of_marks)), rows_at_once_(rows_at_once) {}

    std::string sql_;
    std::size_t cells_ = 0;
    // Whether `sql_` copies the rows in, streamed by the connection, rather than being bound to them.
    bool copies_ = false;
    // Where the rows are bound a cell to a question mark, what stands for one row, and how many rows go at once;
    // otherwise all go as one argument.
    std::string row_of_marks_;
    std::size_t rows_at_once_ = 0;
};

// Keys for so many rows that the unit of work is about to insert into a table whose `key` the database generates, by
// the dialect's `new_keys`. The rows are sent with them.
std::vector<Value> new_keys(Transaction& transaction, std::string_view table, std::string_view key, std::size_t count);

// Reads the rows of a table whose key columns hold the cells of one of the sent rows.
struct LookUp {
    std::string_view table;
    std::vector<SentColumn> keys;
    std::vector<std::string_view> columns;
    // Then each row's row id, by which it is found again while the unit of work's lock holds.
    bool with_row_id = false;
};

// So many rows are worked on at a time where there are more: enough that a statement's own cost is small beside
// theirs, and few enough that all that is made of them stays in the processor's cache.
inline constexpr std::size_t rows_a_stretch = 10'000;

// Whether every sent row names a row of the table that meets `condition`, written of its columns as `t.column`, by
// one statement for each stretch of rows that sends nothing back but a count.
bool all_found(Transaction& transaction, const LookUp& look_up, const SentRowsRef& keys, std::string_view condition);

// Hands each row found to `found` with the place of the sent row that names it, once for each such row.
void look_up_rows(Transaction& transaction, const LookUp& look_up, const std::vector<Record>& keys,
                  const std::function<void(std::size_t place, Record& row)>& found);
// The same for keys that are read where they lie, a row for each sent row and a cell for each key.
void look_up_rows(Transaction& transaction, const LookUp& look_up, const SentRowsRef& keys,
                  const std::function<void(std::size_t place, Record& row)>& found);

}  // namespace stockbook
