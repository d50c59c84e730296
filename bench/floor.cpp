/*
 * Runs SQL on an SQLite file or a PostgreSQL server through the C library of each, behind one
 * interface; the form of the address decides which. A prepared statement is a callable that takes
 * text arguments, hands each row to a callback as views and returns the number of rows read or
 * changed. A whole result can instead be copied into Kept, which packs the values into large
 * blocks. NULL travels as a null data pointer throughout, apart from an empty text. Failures of a
 * statement are thrown with the database's own message.
 */
#include "floor.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "figures.h"

namespace stockbook::bench {
namespace {

// The view points into SQLite's own memory and holds only until the value changes or the statement
// steps on.
std::string_view text_of(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text) return {};
    // The bytes are counted after the text was asked for, since that call may convert the value
    // and so change its length.
    return {text, static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

// The arithmetic of a posting, for statements that post in SQLite itself. What cannot be worked out exactly fails
// the statement, as it fails a posting.
template <class Result>
void give(sqlite3_context* context, const std::optional<Result>& result) {
    // Fails the whole statement; the -1 lets SQLite measure the message itself.
    if (!result) return sqlite3_result_error(context, "no exact figure", -1);
    if constexpr (std::is_same_v<Result, bool>) {
        sqlite3_result_int(context, *result ? 1 : 0);
    } else {
        // SQLITE_TRANSIENT has SQLite copy the text at once, which it must, since the result is
        // gone when the calling function returns.
        sqlite3_result_text(context, result->data(), static_cast<int>(result->size()), SQLITE_TRANSIENT);
    }
}

// Functions belong to one connection, so SQL that names them runs only on a connection that has
// been through here.
void register_figures(sqlite3* database) {
    using Function = void (*)(sqlite3_context*, int, sqlite3_value**);
    const std::initializer_list<std::tuple<const char*, int, Function>> functions{
        {"figure_sum", 2,
         [](sqlite3_context* context, int, sqlite3_value** a) {
             give(context, figures::sum(text_of(a[0]), text_of(a[1])));
         }},
        {"figure_difference", 2,
         [](sqlite3_context* context, int, sqlite3_value** a) {
             give(context, figures::difference(text_of(a[0]), text_of(a[1])));
         }},
        {"weighed_cost", 5,
         [](sqlite3_context* context, int, sqlite3_value** a) {
             give(context, figures::weighed_cost(text_of(a[0]), text_of(a[1]), text_of(a[2]), text_of(a[3]),
                                                 sqlite3_value_int(a[4])));
         }},
        {"plain_figure", 1,
         [](sqlite3_context* context, int, sqlite3_value** a) { give(context, figures::plain(text_of(a[0]))); }},
        {"same_figure", 2,
         [](sqlite3_context* context, int, sqlite3_value** a) {
             give(context, figures::same(text_of(a[0]), text_of(a[1])));
         }},
        {"figure_above_zero", 1,
         [](sqlite3_context* context, int, sqlite3_value** a) {
             const auto below = figures::negative(text_of(a[0]));
             const auto zero = figures::same(text_of(a[0]), "0");
             // Above zero means neither below it nor equal to it. An unreadable figure leaves both
             // answers empty and fails the statement.
             give(context, below && zero ? std::optional<bool>(!*below && !*zero) : std::nullopt);
         }},
        {"figure_not_negative", 1,
         [](sqlite3_context* context, int, sqlite3_value** a) {
             const auto below = figures::negative(text_of(a[0]));
             give(context, below ? std::optional<bool>(!*below) : std::nullopt);
         }},
        // The figure itself, unless it is below zero.
        {"not_below_zero", 1,
         [](sqlite3_context* context, int, sqlite3_value** a) {
             const auto below = figures::negative(text_of(a[0]));
             // Text that is no figure fails here too, with the same message.
             if (!below || *below) return sqlite3_result_error(context, "below zero", -1);
             // Passes the argument on as it was spelled, so "7.50" stays "7.50"; plain_figure
             // would make it "7.5".
             sqlite3_result_value(context, a[0]);
         }},
    };
    for (const auto& [name, arguments, function] : functions) {
        // SQLITE_DETERMINISTIC promises the same result for the same arguments, which lets SQLite
        // spare repeated calls. A function that read a table or a clock must not be registered
        // this way.
        sqlite3_create_function_v2(database, name, arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, function,
                                   nullptr, nullptr, nullptr);
    }
}

// A value of COPY's text format as it stands, and its escapes undone.
char unescaped_letter(char letter) {
    switch (letter) {
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        // Covers the doubled backslash, which stands for one.
        default: return letter;
    }
}

// Keeps the values of one row of COPY's text format, which ends in a newline. Escapes other than a letter's or a
// backslash's do not occur in the values that the lists select.
void keep_copied(std::string_view row, Kept& kept, std::string& unescaped) {
    if (row.ends_with('\n')) row.remove_suffix(1);
    for (std::size_t start = 0;;) {
        // A tab within a value arrives as an escape, so each bare tab separates two values. Where
        // none is left, find gives npos and min turns that into the end of the row; a row that
        // ends in a tab thus still yields a last, empty value.
        const std::size_t end = std::min(row.find('\t', start), row.size());
        const std::string_view value = row.substr(start, end - start);
        // Tested before any escape is undone: a text that really consists of a backslash and an N
        // arrives with its backslash doubled and is not taken for NULL.
        if (value == "\\N") {
            kept.add(nullptr, 0);
        } else if (value.find('\\') == std::string_view::npos) {
            kept.add(value.data(), value.size());
        } else {
            unescaped.clear();
            for (std::size_t at = 0; at < value.size(); ++at) {
                // The inner ++at steps over the escaped letter, so that the second of two
                // backslashes does not begin an escape of its own.
                unescaped.push_back(value[at] == '\\' && at + 1 < value.size() ? unescaped_letter(value[++at])
                                                                               : value[at]);
            }
            kept.add(unescaped.data(), unescaped.size());
        }
        if (end == row.size()) return;
        start = end + 1;
    }
}

// Holds one connection, opened without SQLite's mutex, so that the floor and its statements must
// not be used by two threads at once.
class SqliteFloor final : public Floor {
public:
    explicit SqliteFloor(const std::string& path) {
        sqlite3* database = nullptr;
        // Without SQLITE_OPEN_CREATE a wrong path does not leave a new, empty database behind.
        sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // sqlite3_close_v2 puts off the real closing until the last statement is finalized, so a
        // Statement may outlive its floor.
        database_.reset(database, sqlite3_close_v2);
        // A negative cache_size counts KiB, here 32 MiB.
        sqlite3_exec(database, "pragma synchronous = full; pragma cache_size = -32768", nullptr, nullptr, nullptr);
        register_figures(database);
    }

    Statement prepare(const std::string& sql) override {
        const auto kept = handle_of(sql);
        // The callable shares the handle, and so do its copies. It must therefore not be called
        // again from within its own row callback.
        return [kept](const Arguments& arguments, const Each& each) {
            sqlite3_stmt* statement = kept.get();
            // SQLite counts parameters from 1, and a null pointer binds NULL. SQLITE_STATIC means
            // that nothing is copied, so the arguments must live until the call ends. Bindings
            // survive a reset, so each call has to pass all of them.
            for (int index = 0; const char* text : arguments)
                sqlite3_bind_text(statement, ++index, text, -1, SQLITE_STATIC);
            const int columns = sqlite3_column_count(statement);
            std::vector<std::string_view> row(static_cast<std::size_t>(columns));
            std::size_t rows = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                for (int column = 0; column < columns; ++column) {
                    // The same vector serves for each row, and its views end with the next step; a
                    // callback that wants to keep a value must copy it.
                    row[static_cast<std::size_t>(column)] = text_of(sqlite3_column_value(statement, column));
                }
                if (each) each(row);
            }
            // The loop ends alike on the last row and on an error; reset tells them apart by
            // returning the error of the last step. It also readies the statement for the next
            // call and ends its hold on the database.
            if (sqlite3_reset(statement) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(statement)));
            // No columns means that the statement returned nothing to read, so the count is of the
            // rows it changed. One with a returning clause has columns and counts the rows it
            // returned.
            if (columns == 0) rows = static_cast<std::size_t>(sqlite3_changes64(sqlite3_db_handle(statement)));
            return rows;
        };
    }

    Kept keep(const std::string& sql) override {
        const auto kept_handle = handle_of(sql);
        sqlite3_stmt* statement = kept_handle.get();
        Kept kept;
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++kept.rows;
            for (int column = 0; column < columns; ++column) {
                // The text is asked for before its size, as in text_of. NULL gives a null pointer,
                // which add records as such.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                kept.add(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
            }
        }
        if (sqlite3_reset(statement) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(database_.get()));
        return kept;
    }

    std::size_t copy(const std::string& /*sql*/, const std::string& /*data*/) override {
        throw std::logic_error("SQLite has no COPY");
    }

private:
    // Compiles only the first statement in the text. The handle is finalized with its last owner,
    // be that keep or a Statement.
    std::shared_ptr<sqlite3_stmt> handle_of(const std::string& sql) {
        sqlite3_stmt* handle = nullptr;
        sqlite3_prepare_v2(database_.get(), sql.c_str(), -1, &handle, nullptr);
        if (!handle) throw std::runtime_error(sqlite3_errmsg(database_.get()));
        return {handle, sqlite3_finalize};
    }

    std::shared_ptr<sqlite3> database_;
};

class PostgresFloor final : public Floor {
public:
    // With the program's planner setting, so that a few thousand keys are still looked up by index.
    explicit PostgresFloor(const std::string& url) : connection_(PQconnectdb(url.c_str()), PQfinish) {
        // Doubles as the check of the connection: on one that failed PQexec returns null, which
        // fetch takes for an error and throws.
        fetch(PQexec(connection_.get(), "set random_page_cost = 1.1"), {});
    }

    Statement prepare(const std::string& sql) override {
        // Names must differ within a connection, where a prepared statement stays until it closes;
        // hence the running number s1, s2 and so on.
        const std::string name = "s" + std::to_string(++count_);
        fetch(PQprepare(connection_.get(), name.c_str(), sql.c_str(), 0, nullptr), {});
        // Holds the floor by its bare pointer, so here, unlike with SQLite, the Statement must not
        // outlive the floor.
        return [this, name](const Arguments& arguments, const Each& each) {
            // With no lengths and formats given, the arguments go out as text that ends at its
            // zero byte, a null pointer as NULL; the last 0 asks for results as text.
            return fetch(PQexecPrepared(connection_.get(), name.c_str(), static_cast<int>(arguments.size()),
                                        arguments.data(), nullptr, nullptr, 0),
                         each);
        };
    }

    // Copied out in COPY's text format, row by row as they arrive, so that the whole result is never held twice.
    Kept keep(const std::string& sql) override {
        PGconn* connection = connection_.get();
        const std::unique_ptr<PGresult, void (*)(PGresult*)> start(
            PQexec(connection, ("copy (" + sql + ") to stdout").c_str()), PQclear);
        if (PQresultStatus(start.get()) != PGRES_COPY_OUT) throw std::runtime_error(PQerrorMessage(connection));
        Kept kept;
        std::string unescaped;
        char* row = nullptr;
        int size = 0;
        // Waits for each row. A positive value is the row's size, -1 the end of the data and -2 an
        // error, which is looked at after the loop.
        while ((size = PQgetCopyData(connection, &row, 0)) > 0) {
            // libpq allocates each row anew, so it is freed on each turn, also when keeping it
            // throws.
            const std::unique_ptr<char, void (*)(void*)> owner(row, PQfreemem);
            ++kept.rows;
            keep_copied({row, static_cast<std::size_t>(size)}, kept, unescaped);
        }
        if (size == -2) throw std::runtime_error(PQerrorMessage(connection));
        // The end of the data is not yet success: the command's own result follows, and fetch
        // throws if it reports an error.
        fetch(PQgetResult(connection), {});
        return kept;
    }

    std::size_t copy(const std::string& sql, const std::string& data) override {
        PGconn* connection = connection_.get();
        const std::unique_ptr<PGresult, void (*)(PGresult*)> start(PQexec(connection, sql.c_str()), PQclear);
        // The sql must be a "copy … from stdin"; any other command does not reach this state and
        // is refused.
        if (PQresultStatus(start.get()) != PGRES_COPY_IN) throw std::runtime_error(PQerrorMessage(connection));
        // The size is passed as an int, so one call takes less than 2 GiB. The null given to
        // PQputCopyEnd ends the copy normally; a message there would make the server abandon it.
        if (PQputCopyData(connection, data.data(), static_cast<int>(data.size())) != 1 ||
            PQputCopyEnd(connection, nullptr) != 1) {
            throw std::runtime_error(PQerrorMessage(connection));
        }
        // Whether the server accepted the rows shows only here, together with how many they were.
        return fetch(PQgetResult(connection), {});
    }

private:
    // Takes over the result and frees it on every way out, also when the callback throws. The
    // views handed to the callback end with it.
    std::size_t fetch(PGresult* result, const Each& each) const {
        const std::unique_ptr<PGresult, void (*)(PGresult*)> owner(result, PQclear);
        if (PQresultStatus(result) == PGRES_COMMAND_OK) {
            const char* count = PQcmdTuples(result);
            // Commands that count no rows, such as set, give an empty text, which stoul would
            // throw on.
            return *count ? std::stoul(count) : 0;
        }
        if (PQresultStatus(result) != PGRES_TUPLES_OK) throw std::runtime_error(PQerrorMessage(connection_.get()));
        const auto columns = static_cast<std::size_t>(PQnfields(result));
        std::vector<std::string_view> row(columns);
        for (int at = 0; at < PQntuples(result); ++at) {
            for (std::size_t column = 0; column < columns; ++column) {
                const int field = static_cast<int>(column);
                // PQgetvalue returns an empty text for NULL, so it is asked for separately to keep
                // the two apart.
                row[column] = PQgetisnull(result, at, field)
                                  ? std::string_view()
                                  : std::string_view(PQgetvalue(result, at, field),
                                                     static_cast<std::size_t>(PQgetlength(result, at, field)));
            }
            if (each) each(row);
        }
        return static_cast<std::size_t>(PQntuples(result));
    }

    std::shared_ptr<PGconn> connection_;
    int count_ = 0;
};

}  // namespace

// Appends one value; ends_ takes one entry for each. A value lies whole within one block: if it
// does not fit, the rest of the block stays unused and the value opens the next one, so its end is
// the number of full blocks times the block size plus its own length.
void Kept::add(const char* text, std::size_t size) {
    // The top bit of an end marks NULL, which leaves 31 bits for the offset and so less than 2 GiB
    // for all values together.
    constexpr std::uint32_t null_mark = 1U << 31;
    if (text && used_ + size > block) {
        if (size > block) throw std::length_error("a value too long to keep");
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
        used_ = 0;
    }
    if (text) std::memcpy(blocks_.back().get() + used_, text, size);
    used_ += text ? size : 0;
    // NULL takes no room and repeats the end reached so far. Before the first block exists that
    // end is 0, which used_ alone would not tell.
    const auto end = static_cast<std::uint32_t>(blocks_.empty() ? 0 : (blocks_.size() - 1) * block + used_);
    ends_.push_back(text ? end : end | null_mark);
}

std::unique_ptr<Floor> Floor::open(const std::string& database) {
    // Only this exact beginning leads to the server; any other text is taken as the path of an
    // SQLite file.
    if (database.starts_with("postgresql://")) return std::make_unique<PostgresFloor>(database);
    return std::make_unique<SqliteFloor>(database);
}

}  // namespace stockbook::bench
