/*
 * Builds and runs the statements that insert, update, delete, check and read many rows at once, in
 * the form that the connection's dialect asks for. The builders settle the SQL once, and `write`
 * sends the rows by it and throws unless the database reports as many rows as were sent. Reading
 * and checking go one of two ways: keys that differ in a last text alone are sent as a set of
 * texts, and other keys as a table of sent rows joined to the stored one. Rows found are handed
 * back with the place of their key among the keys sent.
 */
#include "platform/many_rows.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

#include "platform/repeats.h"
#include "platform/text.h"

namespace stockbook {
namespace {

// Marks the lack of a place. Places count from 0 and stay below the number of keys sent, so no
// real one reaches it.
constexpr std::size_t no_place = std::numeric_limits<std::size_t>::max();

// A sent text as a value of its column's type.
std::string as_type(const Dialect& dialect, const std::string& text, Type type) {
    // A text gets no type name and so goes without a cast. For an integer, `r.c1` becomes
    // `cast(r.c1 as bigint)`.
    const std::string_view name = type == Type::integer    ? "bigint"
                                  : type == Type::decimal  ? dialect.decimal_type
                                  : type == Type::date     ? dialect.date_type
                                  : type == Type::datetime ? dialect.datetime_type
                                                           : "";
    return name.empty() ? text : "cast(" + text + " as " + std::string(name) + ")";
}

// A column of the sent rows, as a value of its column's type. The sent rows are the table `r` that `argument_rows`
// stands for, with the cells in `c0`, `c1` and so on, and `n` counting the rows from 1.
std::string cell(const Dialect& dialect, std::size_t index, Type type) {
    return as_type(dialect, "r.c" + std::to_string(index), type);
}

// `index` is the cell of the sent row that holds the value to match, which in an update lies
// behind the cells to be written.
std::string match(const Dialect& dialect, std::string_view table, const Match& found_by, std::size_t index) {
    if (found_by.by == Match::By::row_id) {
        assert(!dialect.row_id.empty() && "rows are found by their row id only where the dialect has one");
        return std::string(table) + "." + std::string(dialect.row_id) + " = cast(r.c" + std::to_string(index) + " as " +
               std::string(dialect.row_id_type) + ")";
    }
    // With a plain equals sign a null matches nothing, not even another null. The other relation
    // lets a sent null find a row whose column is null.
    const std::string_view relation = found_by.by == Match::By::value ? " = " : " is not distinct from ";
    return std::string(table) + "." + std::string(found_by.name) + std::string(relation) +
           cell(dialect, index, found_by.type);
}

// Where the rows differ in their last key alone, and it is a text, a database may find them as a set of texts.
bool as_set_of_texts(const Dialect& dialect, const LookUp& look_up, const SentRowsRef& keys) {
    // The keys ("A", "x") and ("A", "y") pass, as they share all but the last part. Adding ("B",
    // "x") sends them all through the join instead, and so does a last part that is null.
    if (dialect.in_texts.empty()) return false;
    if (!std::ranges::all_of(look_up.keys, [](const SentColumn& key) { return key.type == Type::text; })) return false;
    const std::size_t last = keys.columns() - 1;
    for (std::size_t row = 0; row < keys.rows(); ++row) {
        if (!keys(row, last).as_text()) return false;
        for (std::size_t column = 0; column < last; ++column) {
            // Comparing each row with the first is enough to show that all of them are alike.
            if (row > 0 && keys(row, column) != keys(0, column)) return false;
        }
    }
    return true;
}

// Where the rows share the keys but the last and their last is one of these texts: a condition on the table `t`, and
// its arguments.
std::pair<std::string, Record> among_texts(const Dialect& dialect, const LookUp& look_up, const SentRowsRef& keys,
                                           const std::vector<const Value*>& texts) {
    // Holds for keys that `as_set_of_texts` has accepted, since the shared parts are taken from
    // the first row alone. They are bound one to a question mark, and the argument with all the
    // texts comes last, as its condition does.
    std::string where;
    Record arguments;
    for (std::size_t key = 0; key + 1 < look_up.keys.size(); ++key) {
        where += "t." + std::string(look_up.keys[key].name) + " = ? and ";
        arguments.push_back(keys(0, key));
    }
    // One column of cells makes one argument, however many texts there are, so the front of the
    // record is all that is needed.
    arguments.push_back(std::move(
        dialect
            .row_arguments({texts.size(), 1,
                            [&texts](std::size_t row, std::size_t /*column*/) -> const Value& { return *texts[row]; }})
            .front()));
    return {where + "t." + std::string(look_up.keys.back().name) + std::string(dialect.in_texts), std::move(arguments)};
}

// The sent rows `r`, each with the row `t` of the table that its keys name.
std::string sent_rows_in(const Dialect& dialect, const LookUp& look_up) {
    // A key that is sent twice yields its stored row twice, each with its own `n`. A key with a
    // null part yields none, because the parts are compared with a plain equals sign.
    std::vector<std::string> matches;
    for (std::size_t index = 0; index < look_up.keys.size(); ++index) {
        matches.push_back("t." + std::string(look_up.keys[index].name) + " = " +
                          cell(dialect, index, look_up.keys[index].type));
    }
    return dialect.argument_rows(look_up.keys.size()) + " cross join " + std::string(look_up.table) + " t where " +
           joined(matches, " and ");
}

// The texts of the last key, each found by its hash in a table of their places.
class TextPlaces {
public:
    // Keeps views of the texts, not copies, so the values behind `keys` must outlive this object.
    // The last part of each key must be a text, as `as_set_of_texts` makes sure.
    explicit TextPlaces(const SentRowsRef& keys) {
        const std::size_t last = keys.columns() - 1;
        texts_.reserve(keys.rows());
        for (std::size_t each = 0; each < keys.rows(); ++each) texts_.push_back(*keys(each, last).as_text());
        // The one entry more leaves room for a text that `find` is asked for and that no place
        // holds.
        table_.reserve(texts_.size() + 1);
    }

    std::size_t size() const { return texts_.size(); }

    // The first place that holds the text at `place`, and whether that is `place` itself.
    std::pair<std::size_t, bool> first_of(std::size_t place) { return first_of(texts_[place], place); }
    // The first place that holds this text; none where no place does.
    std::size_t find(std::string_view text) {
        // The number of texts serves as the place of the text searched for. Where that comes back
        // as new, the text was not among the keys.
        const auto [first, is_new] = first_of(text, texts_.size());
        return is_new ? no_place : first;
    }

private:
    // A text that no place holds takes the place past the last, which no later search is asked to tell apart.
    std::pair<std::size_t, bool> first_of(std::string_view text, std::size_t place) {
        // The table knows places alone, so texts are compared through `texts_`. The bound is
        // checked first because an entry left by a failed `find` has a place with no text behind
        // it.
        return table_.try_emplace(std::hash<std::string_view>{}(text), place,
                                  [&](std::size_t held) { return held < texts_.size() && texts_[held] == text; });
    }

    std::vector<std::string_view> texts_;
    PlaceTable table_;
};

// A text that the keys name twice has its later places chained behind its first.
void look_up_texts(Transaction& transaction, const LookUp& look_up, const std::string& columns, const SentRowsRef& keys,
                   const std::function<void(std::size_t, Record&)>& found) {
    TextPlaces places(keys);
    // For the texts x, y, x, x the chain from place 0 runs to 2 and then to 3, while `last_place`
    // at 0 ends as 3. It lets a further repeat be added at the end without walking the chain.
    std::vector<std::size_t> later_place(places.size(), no_place);
    std::vector<std::size_t> last_place(places.size(), no_place);
    std::vector<const Value*> texts;
    texts.reserve(places.size());
    const std::size_t last = keys.columns() - 1;
    for (std::size_t each = 0; each < places.size(); ++each) {
        const auto [first, is_new] = places.first_of(each);
        // The database is asked for each text once, and the chain accounts for its repeats.
        if (is_new) {
            texts.push_back(&keys(each, last));
        } else {
            later_place[last_place[first] == no_place ? first : last_place[first]] = each;
        }
        last_place[first] = each;
    }
    const auto [where, arguments] = among_texts(transaction.connection().dialect(), look_up, keys, texts);
    // The last key is read back behind the columns asked for, since it alone tells which of the
    // texts a row belongs to.
    transaction.select("select " + columns + "t." + std::string(look_up.keys.back().name) + " from " +
                           std::string(look_up.table) + " t where " + where,
                       arguments, [&](Record& row) {
                           const auto text = row.back().as_text();
                           const std::size_t first = text ? places.find(*text) : no_place;
                           // Texts are compared here character by character. A row that the
                           // database counts as a match by some looser rule ends the look-up
                           // rather than being given to a wrong key.
                           if (first == no_place) throw DatabaseError("读回的行与所问的不符");
                           row.pop_back();
                           std::size_t each = first;
                           // `found` may change the row that it is given, so each place but the
                           // last in the chain gets a copy, and the last gets the row itself.
                           for (; later_place[each] != no_place; each = later_place[each]) {
                               Record copy = row;
                               found(each, copy);
                           }
                           found(each, row);
                       });
}

}  // namespace

// Copying goes before the other two ways where the dialect offers it. Whichever is chosen, the
// cells of each row sent must stand in the order of `columns`.
ManyRows ManyRows::insert(Transaction& transaction, std::string_view table, const std::vector<SentColumn>& columns) {
    const Dialect& dialect = transaction.connection().dialect();
    const std::string names =
        " (" + joined(columns, ", ", [](const SentColumn& column) { return std::string(column.name); }) + ")";
    if (dialect.copies_rows) {
        // Each cell is read by its column's type, as a cast would read it.
        ManyRows copy("copy " + std::string(table) + names + " from stdin", columns.size());
        copy.copies_ = true;
        return copy;
    }
    const std::string into = "insert into " + std::string(table) + names;
    if (dialect.rows_per_insert > 0) {
        // A bound cell that goes into a column of its type takes that type as a cast would make it, but in a column
        // of integers, which keeps a text that is no integer as it stands.
        std::vector<std::string> marks;
        marks.reserve(columns.size());
        for (const SentColumn& column : columns) {
            marks.push_back(column.type == Type::integer ? as_type(dialect, "?", column.type) : "?");
        }
        // For an integer and a text column the marks of one row are `(cast(? as bigint), ?)`, and
        // `write` repeats them for as many rows as it sends.
        return {into + " values ", columns.size(), "(" + joined(marks, ", ") + ")", dialect.rows_per_insert};
    }
    std::vector<std::string> cells;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        cells.push_back(cell(dialect, index, columns[index].type));
    }
    // All rows travel as the arguments of this one statement, whose text does not depend on how
    // many there are.
    return {into + " select " + joined(cells, ", ") + " from " + dialect.argument_rows(columns.size()), columns.size()};
}

// Each row sent holds the new values first and then the values that find the stored row. With two
// columns to write and one match, the new values are `c0` and `c1`, the match reads `c2`, and a
// row has three cells.
ManyRows ManyRows::update(Transaction& transaction, std::string_view table, const std::vector<SentColumn>& columns,
                          const std::vector<Match>& found_by) {
    const Dialect& dialect = transaction.connection().dialect();
    std::vector<std::string> assignments;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        assignments.push_back(std::string(columns[index].name) + " = " + cell(dialect, index, columns[index].type));
    }
    std::vector<std::string> matches;
    for (std::size_t index = 0; index < found_by.size(); ++index) {
        matches.push_back(match(dialect, table, found_by[index], columns.size() + index));
    }
    const std::size_t cells = columns.size() + found_by.size();
    return {"update " + std::string(table) + " set " + joined(assignments, ", ") + " from " +
                dialect.argument_rows(cells) + " where " + joined(matches, " and "),
            cells};
}

// The keys should differ from one another: a key sent twice deletes its row once, and `write`
// would then count fewer rows than were sent and throw.
ManyRows ManyRows::remove(Transaction& transaction, std::string_view table, SentColumn key) {
    const Dialect& dialect = transaction.connection().dialect();
    return {"delete from " + std::string(table) + " where " + std::string(key.name) + " in (select " +
                cell(dialect, 0, key.type) + " from " + dialect.argument_rows(1) + ")",
            1};
}

void ManyRows::write(Transaction& transaction, const std::vector<Record>& rows, std::string_view unmet) const {
    write(transaction, SentRowsRef(rows, cells_), unmet);
}

void ManyRows::write(Transaction& transaction, const SentRowsRef& rows, std::string_view unmet) const {
    assert(rows.columns() == cells_ && "each row sent has a cell for each column that the statement writes");
    // Without rows no statement is run, and `unmet` cannot arise.
    if (rows.rows() == 0) return;
    long written = 0;
    if (copies_) {
        written = transaction.connection().copy_rows(sql_, rows);
    } else if (rows_at_once_ == 0) {
        written = transaction.execute(sql_, transaction.connection().dialect().row_arguments(rows));
    } else {
        // The rows go so many at a time, and the last few together, each cell bound to a question mark of its own.
        std::string sql;
        // The statement is built anew when the number of rows in it changes. With 100 rows at
        // once, 250 rows go as 100, 100 and 50, and the text is built twice.
        std::size_t rows_in_sql = 0;
        for (std::size_t first = 0; first < rows.rows(); first += rows_at_once_) {
            const std::size_t count = std::min(rows_at_once_, rows.rows() - first);
            if (count != rows_in_sql) {
                sql = sql_ + joined(std::vector<std::string_view>(count, row_of_marks_), ", ");
                rows_in_sql = count;
            }
            written += transaction.connection().run_rows(sql, rows, first, count);
        }
    }
    // This is how a caller learns that a row to be changed was gone or no longer matched. The
    // statements have run by then, so undoing them is left to the holder of the transaction.
    if (written != static_cast<long>(rows.rows())) throw DatabaseError(std::string(unmet));
}

// May be called where the dialect has a `new_keys` function, as the pointer is null elsewhere.
// Asking for no keys runs no statement.
std::vector<Value> new_keys(Transaction& transaction, std::string_view table, std::string_view key, std::size_t count) {
    assert(transaction.in_unit_of_work() && "new keys stay free only under the unit of work's write lock");
    std::vector<Value> keys;
    if (count == 0) return keys;
    keys.reserve(count);
    static constexpr std::string_view short_of_keys = "未能为新增的记录取得足够的编号";
    transaction.select(transaction.connection().dialect().new_keys(table, key), {static_cast<long>(count)},
                       [&keys, count](Record& run) {
                           const auto first = run.at(0).integer();
                           const auto length = run.at(1).integer();
                           // A run of first key 7 and length 3 gives 7, 8 and 9. The last test is
                           // made by subtraction, so that it cannot itself overflow while it
                           // ensures that the run's last key fits a long.
                           if (!first || !length || *length < 1 || static_cast<std::size_t>(*length) > count ||
                               *first > std::numeric_limits<long>::max() - (*length - 1)) {
                               throw DatabaseError(std::string(short_of_keys));
                           }
                           for (long each = 0; each < *length; ++each) keys.emplace_back(*first + each);
                       });
    // Each run was checked on its own, but several together may still give too many keys or too
    // few.
    if (keys.size() != count) throw DatabaseError(std::string(short_of_keys));
    return keys;
}

namespace {

bool all_found_at_once(Transaction& transaction, const LookUp& look_up, const SentRowsRef& keys,
                       std::string_view condition) {
    assert(keys.columns() == look_up.keys.size() && "each key sent has a part for each of the key columns");
    if (keys.rows() == 0) return true;
    const Dialect& dialect = transaction.connection().dialect();
    // The brackets keep an `or` within the condition from loosening the match on the keys.
    const std::string met = " and (" + std::string(condition) + ")";
    // Whether the statement counts as many rows as it was sent keys.
    const auto all_counted = [&](const std::string& sql, Arguments arguments, std::size_t sent) {
        const auto count = transaction.select_value(sql, arguments).integer();
        // The count is signed and the number sent is not, so they are compared by value, without a
        // conversion.
        return count && std::cmp_equal(*count, sent);
    };
    if (as_set_of_texts(dialect, look_up, keys)) {
        // Each text once, as the set holds it.
        const std::size_t last = keys.columns() - 1;
        // A set counts a stored row once however often its text is named. For x, y, x two texts
        // are sent and a count of 2 is expected, where 3 could not be reached.
        TextPlaces places(keys);
        std::vector<const Value*> texts;
        texts.reserve(keys.rows());
        for (std::size_t each = 0; each < keys.rows(); ++each) {
            if (places.first_of(each).second) texts.push_back(&keys(each, last));
        }
        const auto [where, arguments] = among_texts(dialect, look_up, keys, texts);
        return all_counted("select count(*) from " + std::string(look_up.table) + " t where " + where + met, arguments,
                           texts.size());
    }
    // The join counts a row once for each key that names it, so repeated keys are counted on both
    // sides. The keys must name at most one stored row each, or a second match could make up for a
    // key that has none.
    return all_counted("select count(*) from " + sent_rows_in(dialect, look_up) + met, dialect.row_arguments(keys),
                       keys.rows());
}

}  // namespace

// A long list is checked in stretches, each of which may go as a set of texts or as a join by what
// its own keys are like. The first stretch that falls short settles the answer.
bool all_found(Transaction& transaction, const LookUp& look_up, const SentRowsRef& keys, std::string_view condition) {
    if (keys.rows() <= rows_a_stretch) return all_found_at_once(transaction, look_up, keys, condition);
    for (std::size_t first = 0; first < keys.rows(); first += rows_a_stretch) {
        // The stretch is a view that shifts the row number and copies no key: its row 0 is the row
        // `first` of `keys`.
        const SentRowsRef stretch(
            std::min(rows_a_stretch, keys.rows() - first), keys.columns(),
            [&keys, first](std::size_t row, std::size_t column) -> const Value& { return keys(first + row, column); });
        if (!all_found_at_once(transaction, look_up, stretch, condition)) return false;
    }
    return true;
}

void look_up_rows(Transaction& transaction, const LookUp& look_up, const std::vector<Record>& keys,
                  const std::function<void(std::size_t place, Record& row)>& found) {
    look_up_rows(transaction, look_up, SentRowsRef(keys, look_up.keys.size()), found);
}

// `found` gets the columns in the order of `look_up.columns`, followed by the row id where it is
// asked for. It is not called for a key that names no row, and the order of the calls is not
// fixed, as the select states none.
void look_up_rows(Transaction& transaction, const LookUp& look_up, const SentRowsRef& keys,
                  const std::function<void(std::size_t place, Record& row)>& found) {
    assert(keys.columns() == look_up.keys.size() && "each key sent has a part for each of the key columns");
    if (keys.rows() == 0) return;
    const Dialect& dialect = transaction.connection().dialect();
    std::string columns;
    for (const std::string_view column : look_up.columns) columns += "t." + std::string(column) + ", ";
    if (look_up.with_row_id) {
        assert(!dialect.row_id.empty() && "rows are read with their row id only where the dialect has one");
        columns += "t." + std::string(dialect.row_id) + ", ";
    }
    if (as_set_of_texts(dialect, look_up, keys)) return look_up_texts(transaction, look_up, columns, keys, found);

    // The number of the sent row is read last, so that it can be taken off before the row is
    // handed on.
    transaction.select("select " + columns + "r.n from " + sent_rows_in(dialect, look_up), dialect.row_arguments(keys),
                       [&](Record& row) {
                           const auto place = row.back().integer();
                           if (!place || *place < 1 || static_cast<std::size_t>(*place) > keys.rows()) {
                               throw DatabaseError("读回的行与所问的不符");
                           }
                           row.pop_back();
                           // `n` counts from 1 and places from 0, so a row read with `n` 1 belongs
                           // to the key at place 0.
                           found(static_cast<std::size_t>(*place - 1), row);
                       });
}

}  // namespace stockbook
