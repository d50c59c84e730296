#pragma once

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace stockbook {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database as a whole cannot be written now: its file is locked, or its server is away.
struct DatabaseUnavailable : DatabaseError {
    using DatabaseError::DatabaseError;
};

// The server went away during a COMMIT and has not come back to say how it ended. `took_effect` tells later.
struct CommitInDoubt : DatabaseUnavailable {
    // What the adapter needs to ask about this COMMIT.
    struct Ticket {
        std::string transaction;
        std::string witness;
    };

    CommitInDoubt(const std::string& what, Ticket its_ticket)
        : DatabaseUnavailable(what), ticket(std::move(its_ticket)) {}

    Ticket ticket;
};

// How long anything waits for a lock before it gives up.
inline constexpr std::chrono::milliseconds lock_patience{4000};

// How long a statement or COMMIT may wait for its server without hearing from it before it fails, and the connection
// is given up, since nobody knows what state it is in. A server that works on a statement says nothing until it is
// done, so this must outlast the longest one: a document's 20,000 lines written at once, on a busy server, after a wait
// for its lock. An adapter that can tell a server which has stopped working gives up sooner.
inline constexpr std::chrono::seconds reply_patience{30};

// How long a wait on the database goes unremarked. A press that is answered sooner shows nothing of it, so that quick
// work does not flicker.
inline constexpr std::chrono::milliseconds noticeable_wait{300};

// Whoever shows the clerk that the program waits on its database. Both are called from inside the wait, on the one
// thread, while a window's work is half done: they may draw, but neither read the windows nor take any input.
class WaitWatcher {
public:
    virtual ~WaitWatcher() = default;
    // A wait has lasted `noticeable_wait`, or is one that cannot be looked up from, such as a connect.
    virtual void waiting() noexcept = 0;
    // The wait that it was told of is over.
    virtual void waited() noexcept = 0;
};

// The waits of one connection that last long enough for the clerk to notice. The adapter glances whenever it looks up
// from a wait, at least every few hundred milliseconds, and says when the wait is over.
class Waits {
public:
    using Clock = std::chrono::steady_clock;

    // Null tells nobody.
    void watch(WaitWatcher* watcher) {
        over();
        watcher_ = watcher;
    }

    void glance(Clock::time_point since) {
        if (!told_ && watcher_ && Clock::now() - since >= noticeable_wait) tell();
    }
    // For a wait that blocks and so cannot be glanced at.
    void tell() {
        if (told_ || !watcher_) return;
        told_ = true;
        watcher_->waiting();
    }
    void over() {
        if (!std::exchange(told_, false)) return;
        watcher_->waited();
    }

    // Ends the wait that began with it, however it ends.
    class Scope {
    public:
        explicit Scope(Waits& waits) : waits_(waits) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { waits_.over(); }

    private:
        Waits& waits_;
    };

private:
    WaitWatcher* watcher_ = nullptr;
    bool told_ = false;
};

using Record = std::vector<Value>;
// Is handed each row of a result, may move from it, and must not use the connection meanwhile.
using RecordSink = std::function<void(Record&)>;

// The values for a statement's question marks. Like a span, it is for parameters only.
class Arguments : public std::span<const Value> {
public:
    Arguments() = default;
    Arguments(const std::initializer_list<Value>& values) : span(values.begin(), values.size()) {}
    Arguments(const Record& values) : span(values) {}
};

// The rows that a statement of many rows is sent: so many rows, each with a cell for each of so many columns, read
// where they lie.
class SentRows {
public:
    // A cell must be one that lies somewhere: one that is made and returned would be gone before it is read.
    template <class Cells>
    requires std::is_lvalue_reference_v<std::invoke_result_t<const Cells&, std::size_t, std::size_t>> SentRows(
        std::size_t rows, std::size_t columns, Cells cells)
        : rows_(rows), columns_(columns), cell_(std::move(cells)) {}
    // The first `columns` cells of each record.
    SentRows(const std::vector<Record>& records, std::size_t columns)
        : SentRows(records.size(), columns,
                   [&records](std::size_t row, std::size_t column) -> const Value& { return records[row][column]; }) {
        assert(std::ranges::all_of(records, [columns](const Record& record) { return record.size() >= columns; }));
    }

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    const Value& operator()(std::size_t row, std::size_t column) const { return cell_(row, column); }

private:
    std::size_t rows_;
    std::size_t columns_;
    std::function<const Value&(std::size_t row, std::size_t column)> cell_;
};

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
    Record (*row_arguments)(const SentRows& rows) = nullptr;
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

// The state of a database's content as one connection sees it.
struct ContentMark {
    std::uint64_t version = 0;
    std::int64_t changes = 0;

    bool operator==(const ContentMark&) const = default;
};

// One database behind its own library. Every failure is a DatabaseError.
class Connection {
public:
    virtual ~Connection() = default;

    // Two equal marks, the later taken within a unit of work, tell that nothing in the database has changed in
    // between, neither by this connection nor by any other. Nothing where the database cannot tell.
    virtual std::optional<ContentMark> content_mark() { return {}; }

    // Returns the number of rows written. A statement with arguments is prepared once and kept.
    virtual long run(std::string_view sql, Arguments arguments, const RecordSink& sink) = 0;

    // Streams the rows to `copy`, a statement that copies them into a table's columns, each row's cells in the
    // columns' order. Returns the number of rows copied. Only a dialect that `copies_rows` is asked.
    virtual long copy_rows(std::string_view /*copy*/, const SentRows& /*rows*/) {
        throw DatabaseError("此数据库不能成批复制记录");
    }

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    virtual bool took_effect(const CommitInDoubt& commit) = 0;

    virtual const Dialect& dialect() const = 0;
    // Names the database for the user, without any password.
    virtual std::string description() const = 0;
    // The role that logged in, where the database has logins.
    virtual std::optional<std::string> login() const = 0;
    // Whether the path names one of the files in which the database keeps its work, by another name too.
    virtual bool holds_file(const std::string& path) const = 0;

    // Every wait for a lock, for the server's reply, or for a connection.
    Waits waits;
};

// A stored text as a value of its column's type.
inline Value stored_value(Type type, std::string_view text) {
    if (type == Type::text) return text;
    if (auto value = Value::parse_stored(type, text)) return *std::move(value);
    throw DatabaseError("数据库中的值无法识别：" + std::string(text));
}

}  // namespace stockbook
