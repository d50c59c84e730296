#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/sent_rows.h"

namespace stockbook {

// The few words in which the two databases differ.
struct Dialect {
    std::string_view text_type;
    std::string_view decimal_type;
    std::string_view date_type;
    std::string_view datetime_type;
    std::string_view generated_key;
    // Follows a decimal column so that it compares as a number.
    std::string_view as_number;
    // Follows a select so that its rows stay locked until the unit of work ends.
    std::string_view for_update;
    // A statement that waits for every other unit of work that has run it; empty where all take turns anyway.
    std::string_view take_turn;
    // A select that yields a row when the table named by its argument exists.
    std::string_view find_table;
    // A select that yields a row when the database holds anything at all; empty where others' tables may share it.
    std::string_view find_anything;
    // Creates what the adapter itself keeps in the database. It belongs to the first unit of work.
    std::string_view own_tables;
    // A column by which a row that was read under a lock is found again most quickly, and its type. A row that has
    // changed since it was read is not found by it.
    std::string_view row_id;
    std::string_view row_id_type;
    // Follows a text column so that it matches any text of one argument that `row_arguments` made of one column;
    // empty where a join with `argument_rows` serves as well.
    std::string_view in_texts;
    // Stands in a from clause for many rows of so many columns, bound as the arguments that `row_arguments` makes of
    // them; only `many_rows.h` builds statements with them: a table `r` whose columns `c0`, `c1` and so on hold texts,
    // and whose integer `n` counts the rows from 1.
    std::string (*argument_rows)(std::size_t columns) = nullptr;
    Record (*row_arguments)(const SentRowsRef& rows) = nullptr;
    // Where not zero, an insert of many rows binds each cell to a question mark of its own, so many rows to a
    // statement, rather than sending them all as one argument.
    std::size_t rows_per_insert = 0;
    // Where true, an insert of many rows streams them to the database by `Connection::copy_rows`, as no statement
    // with arguments is sent them as fast.
    bool copies_rows = false;
    // Where the keys of new rows can be drawn before the rows are sent: a select of keys for the table's column that
    // the database generates, as many as its one argument asks for, above every key that the table holds. Each row is
    // a run of them, its first key and how many follow on from it. Only a unit of work that holds the database's
    // write lock may ask, and it inserts the rows that take them before it asks again. Elsewhere the database gives
    // the keys as it inserts the rows, which needs no right beyond the table's own.
    std::string (*new_keys)(std::string_view table, std::string_view key) = nullptr;
    // Where true, a posting changes each depot's stock by statements of PostgreSQL's over the stored lines, with the
    // functions that the schema gives it for figures that its own arithmetic cannot work out as `Decimal` does, and
    // reads no stock row out. Elsewhere it reads its rows, works them out in the program and writes them back.
    bool posts_in_database = false;
};

}  // namespace stockbook
