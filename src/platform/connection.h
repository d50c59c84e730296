#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/database_error.h"
#include "platform/dialect.h"
#include "platform/sent_rows.h"
#include "platform/value.h"
#include "platform/waits.h"

namespace stockbook {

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

    // Runs `sql` once, its question marks standing for the cells of `count` rows from `first` on, row by row, each cell
    // bound where it lies. Returns the number of rows written. Only a dialect that has `rows_per_insert` is asked.
    virtual long run_rows(std::string_view sql, const SentRowsRef& rows, std::size_t first, std::size_t count) {
        Record arguments;
        arguments.reserve(count * rows.columns());
        for (std::size_t row = first; row < first + count; ++row) {
            for (std::size_t column = 0; column < rows.columns(); ++column) arguments.push_back(rows(row, column));
        }
        return run(sql, arguments, {});
    }

    // Streams the rows to `copy`, a statement that copies them into a table's columns, each row's cells in the
    // columns' order. Returns the number of rows copied. Only a dialect that `copies_rows` is asked.
    virtual long copy_rows(std::string_view /*copy*/, const SentRowsRef& /*rows*/) {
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
