#include "platform/sqlite/sqlite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <cassert>
#include <charconv>
#include <deque>
#include <filesystem>
#include <thread>

#include "platform/text.h"

namespace stockbook {
namespace {

using Clock = std::chrono::steady_clock;

// Many rows travel as one text, which the table `argument_rows` reads back: the number of columns and that of rows,
// then each cell as its length and its bytes, or a mark for null. A decimal keeps its digits, and no cell is parsed
// twice.
constexpr std::size_t most_columns = 128;
constexpr char null_cell = '~';

std::string packed_rows(std::size_t columns) {
    std::vector<std::string> cells;
    for (std::size_t column = 0; column < columns; ++column) cells.push_back("c" + std::to_string(column));
    return "(select " + joined(cells, ", ") + ", rowid + 1 as n from argument_rows(?)) as r";
}

Record packed_arguments(const SentRowsRef& rows) {
    const std::size_t columns = rows.columns();
    assert(columns > 0 && columns <= most_columns && "the table of sent rows has a column for each cell of a row");
    std::string packed = std::to_string(columns) + ';' + std::to_string(rows.rows()) + ';';
    // A guess at a few bytes a cell, so that the text seldom moves as it grows.
    packed.reserve(packed.size() + rows.rows() * columns * 8);
    const auto append = [&packed](std::string_view text) {
        std::array<char, 24> length{};
        char* const end = std::to_chars(length.data(), length.data() + length.size(), text.size()).ptr;
        packed.append(length.data(), static_cast<std::size_t>(end - length.data())).append(1, ':').append(text);
    };
    for (std::size_t row = 0; row < rows.rows(); ++row) {
        for (std::size_t column = 0; column < columns; ++column) {
            const Value& cell = rows(row, column);
            if (cell.is_null()) {
                packed += null_cell;
            } else if (const auto text = cell.as_text()) {
                append(*text);
            } else {
                append(cell.text());
            }
        }
    }
    return {Value(packed)};
}

// A unit of work begins by taking the file's one write lock, so no other connection inserts a row until it ends: the
// keys above the largest that the table holds stay free for it, and they are the keys that SQLite itself would give
// a column declared INTEGER PRIMARY KEY. Past the largest integer the sum turns into a real, which is no key.
std::string keys_above_the_largest(std::string_view table, std::string_view key) {
    return "select coalesce(max(" + std::string(key) + "), 0) + 1, ? from " + std::string(table);
}

// SQLite's own frames cannot be unwound through: memory that runs out in a callback is its error SQLITE_NOMEM, which
// fails the statement.
template <auto callback>
struct Caught;

template <class... Parameters, int (*callback)(Parameters...)>
struct Caught<callback> {
    static int call(Parameters... parameters) noexcept {
        try {
            return callback(parameters...);
        } catch (const std::bad_alloc&) {
            return SQLITE_NOMEM;
        }
    }
};

// The table that `packed_rows` reads: a column for each cell, and a hidden one for the packed text.
class ArgumentRows {
public:
    static int connect(sqlite3* database, void* /*module*/, int /*count*/, const char* const* /*names*/,
                       sqlite3_vtab** table, char** /*error*/) {
        std::string schema = "create table x(";
        for (std::size_t column = 0; column < most_columns; ++column) schema += "c" + std::to_string(column) + ", ";
        schema += "packed hidden)";
        const int declared = sqlite3_declare_vtab(database, schema.c_str());
        if (declared != SQLITE_OK) return declared;
        *table = new sqlite3_vtab{};
        return SQLITE_OK;
    }

    static int disconnect(sqlite3_vtab* table) {
        delete table;
        return SQLITE_OK;
    }

    // Only the packed text's equality can be used, and it must be there.
    static int best_index(sqlite3_vtab* /*table*/, sqlite3_index_info* info) {
        for (int each = 0; each < info->nConstraint; ++each) {
            const auto& constraint = info->aConstraint[each];
            if (constraint.iColumn != static_cast<int>(most_columns) || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ)
                continue;
            if (!constraint.usable) return SQLITE_CONSTRAINT;
            info->aConstraintUsage[each].argvIndex = 1;
            info->aConstraintUsage[each].omit = 1;
            info->idxNum = 1;
            info->estimatedCost = 1000;
            return SQLITE_OK;
        }
        return SQLITE_CONSTRAINT;
    }

    static int open(sqlite3_vtab* /*table*/, sqlite3_vtab_cursor** cursor) {
        *cursor = &(new ArgumentRows)->base_;
        return SQLITE_OK;
    }

    static int close(sqlite3_vtab_cursor* cursor) {
        delete of(cursor);
        return SQLITE_OK;
    }

    static int filter(sqlite3_vtab_cursor* cursor, int /*index*/, const char* /*plan*/, int count,
                      sqlite3_value** arguments) {
        ArgumentRows& rows = *of(cursor);
        rows.cells_.clear();
        rows.row_ = 0;
        const auto* text = count == 1 ? reinterpret_cast<const char*>(sqlite3_value_text(arguments[0])) : nullptr;
        if (!text) return SQLITE_OK;
        rows.packs_.emplace_back(text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0])));
        return rows.unpack(rows.packs_.back()) ? SQLITE_OK : SQLITE_MISMATCH;
    }

    static int next(sqlite3_vtab_cursor* cursor) {
        ++of(cursor)->row_;
        return SQLITE_OK;
    }

    static int eof(sqlite3_vtab_cursor* cursor) {
        const ArgumentRows& rows = *of(cursor);
        return rows.columns_ == 0 || (rows.row_ + 1) * rows.columns_ > rows.cells_.size() ? 1 : 0;
    }

    static int column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
        const ArgumentRows& rows = *of(cursor);
        if (column < 0 || static_cast<std::size_t>(column) >= rows.columns_) {
            sqlite3_result_null(context);
            return SQLITE_OK;
        }
        const std::optional<std::string_view>& cell =
            rows.cells_[rows.row_ * rows.columns_ + static_cast<std::size_t>(column)];
        if (!cell) {
            sqlite3_result_null(context);
        } else {
            sqlite3_result_text64(context, cell->data(), cell->size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        return SQLITE_OK;
    }

    static int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* id) {
        *id = static_cast<sqlite3_int64>(of(cursor)->row_);
        return SQLITE_OK;
    }

    static constexpr sqlite3_module module{
        .iVersion = 0,
        .xConnect = Caught<connect>::call,
        .xBestIndex = best_index,
        .xDisconnect = disconnect,
        .xOpen = Caught<open>::call,
        .xClose = close,
        .xFilter = Caught<filter>::call,
        .xNext = next,
        .xEof = eof,
        .xColumn = column,
        .xRowid = rowid,
    };

private:
    static ArgumentRows* of(sqlite3_vtab_cursor* cursor) { return reinterpret_cast<ArgumentRows*>(cursor); }

    bool unpack(std::string_view rest) {
        const auto number = [&rest]() -> std::optional<std::size_t> {
            std::size_t figure = 0;
            const auto [end, failed] = std::from_chars(rest.data(), rest.data() + rest.size(), figure);
            if (failed != std::errc() || end == rest.data() + rest.size()) return {};
            rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
            return figure;
        };
        const auto columns = number();
        if (!columns || *columns == 0 || *columns > most_columns) return false;
        columns_ = *columns;
        // Each cell takes a byte of the text at least, so a count beyond that is no count.
        const auto rows = number();
        if (!rows || *rows > rest.size() / columns_) return false;
        cells_.reserve(*rows * columns_);
        while (!rest.empty()) {
            if (rest.front() == null_cell) {
                cells_.emplace_back();
                rest.remove_prefix(1);
                continue;
            }
            const auto size = number();
            if (!size || *size > rest.size()) return false;
            cells_.emplace_back(rest.substr(0, *size));
            rest.remove_prefix(*size);
        }
        return cells_.size() == *rows * columns_;
    }

    // First, so that SQLite's cursor is this object's address.
    sqlite3_vtab_cursor base_{};
    // A cell is handed to SQLite where it lies, and SQLite may hold it beyond its row: each text that the cursor was
    // given stays until the cursor closes.
    std::deque<std::string> packs_;
    std::vector<std::optional<std::string_view>> cells_;
    std::size_t columns_ = 0;
    std::size_t row_ = 0;
};

// SQLite has no exact numbers and no dates. A type that contains "TEXT" makes it keep them as written, and the rest
// of the name tells us how to read them back.
constexpr Dialect sqlite_dialect{
    .text_type = "TEXT",
    .decimal_type = "DECIMAL TEXT",
    .date_type = "DATE TEXT",
    .datetime_type = "DATETIME TEXT",
    .generated_key = "INTEGER PRIMARY KEY",
    .as_number = " collate decimal",
    .for_update = "",
    .take_turn = "",
    .find_table = "select 1 from sqlite_schema where type = 'table' and name = ?",
    .find_anything = "select 1 from sqlite_schema limit 1",
    .row_id = "rowid",
    .row_id_type = "integer",
    .argument_rows = packed_rows,
    .row_arguments = packed_arguments,
    // Binding is quicker than packing and reading back. Fifty rows of the widest table stay well within the most
    // question marks that a statement may have.
    .rows_per_insert = 50,
    .new_keys = keys_above_the_largest,
};

struct Release {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// A statement that is not reset would keep its read lock.
struct Reset {
    void operator()(sqlite3_stmt* statement) const { sqlite3_reset(statement); }
};

struct Statement {
    std::unique_ptr<sqlite3_stmt, Release> handle;
    std::vector<Type> types;
};

Type declared_type(sqlite3_stmt* statement, int column) {
    const char* declared = sqlite3_column_decltype(statement, column);
    const std::string_view name = declared ? declared : "";
    if (name == sqlite_dialect.decimal_type) return Type::decimal;
    if (name == sqlite_dialect.date_type) return Type::date;
    if (name == sqlite_dialect.datetime_type) return Type::datetime;
    return Type::text;
}

Value read_column(sqlite3_stmt* statement, int column, Type declared) {
    sqlite3_value* value = sqlite3_column_value(statement, column);
    const int storage = sqlite3_value_type(value);
    if (storage == SQLITE_NULL) return {};
    if (storage == SQLITE_INTEGER) return static_cast<long>(sqlite3_value_int64(value));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
    return stored_value(storage == SQLITE_FLOAT ? Type::decimal : declared, {text, size});
}

// A value that is no text is bound as a text that `texts` keeps until the statement has run, which spares SQLite a
// copy of its own.
int bind_argument(sqlite3_stmt* statement, int index, const Value& value, std::vector<std::string>& texts) {
    if (value.is_null()) return sqlite3_bind_null(statement, index);
    if (const auto integer = value.as<long>()) return sqlite3_bind_int64(statement, index, *integer);
    const auto text = value.as_text();
    const std::string_view bound = text ? *text : std::string_view(texts.emplace_back(value.text()));
    return sqlite3_bind_text64(statement, index, bound.data(), bound.size(), SQLITE_STATIC, SQLITE_UTF8);
}

int compare_decimals(void* /*context*/, int a_size, const void* a, int b_size, const void* b) {
    const auto number = [](const void* text, int size) {
        return Decimal::parse_stored({static_cast<const char*>(text), static_cast<std::size_t>(size)});
    };
    const auto order = number(a, a_size) <=> number(b, b_size);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// For the failures that the administrator can mend, which come at the start: what is wrong with the file at `path`,
// a name or a URI, and what to do about it, then the library's words in brackets. Otherwise the words alone.
std::string explained(int result, int extended, const std::string& path, const char* words) {
    std::string advice;
    std::error_code unknown;
    switch (result & 0xff) {
        case SQLITE_NOTADB:
            advice = "文件 " + path + " 不是 SQLite 数据库，请用 --database 指定本程序的数据库文件";
            break;
        case SQLITE_CANTOPEN:
            advice =
                std::filesystem::is_directory(path, unknown)
                    ? path + " 是文件夹，请用 --database 指定其中的数据库文件，例如 " +
                          (std::filesystem::path(path) / "stockbook.db").string()
                    : "无法打开数据库文件 " + path + "，请确认文件或它所在的文件夹存在，且运行程序的用户可以读写它们";
            break;
        // A file that the program may not write to is refused before, by its own words.
        case SQLITE_READONLY:
            if (extended != SQLITE_READONLY_DIRECTORY) return words;
            advice = "数据库文件 " + path + " 所在的文件夹不可写，请让运行程序的用户能在其中建立文件";
            break;
        default: return words;
    }
    return advice + "（" + words + "）";
}

// Which file a path names now; none when it names nothing. It is asked without opening the file, for closing a
// descriptor of our own would drop the connection's locks on it.
using Identity = std::optional<std::pair<dev_t, ino_t>>;

Identity file_at(const std::string& path) {
    struct stat found {};
    if (stat(path.c_str(), &found) != 0) return {};
    return std::pair(found.st_dev, found.st_ino);
}

class Sqlite final : public Connection {
public:
    Sqlite(std::string path, bool may_create) : path_(std::move(path)) {
        sqlite3* database = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (may_create ? SQLITE_OPEN_CREATE : 0);
        const int opened = sqlite3_open_v2(path_.c_str(), &database, flags, nullptr);
        database_.reset(database);
        check(opened);
        refuse_what_cannot_keep_work();
        sqlite3_busy_handler(
            database, [](void* self, int tries) { return static_cast<Sqlite*>(self)->keep_waiting(tries) ? 1 : 0; },
            this);
        refuse_other_encodings();
        check(sqlite3_create_collation(database, "decimal", SQLITE_UTF8, nullptr, compare_decimals));
        check(sqlite3_create_module(database, "argument_rows", &ArgumentRows::module, nullptr));
        run_once("pragma synchronous = full; pragma cache_size = -32768");
    }

    long run(std::string_view sql, Arguments arguments, const RecordSink& sink) override {
        if (arguments.empty()) return run_once(sql, sink);
        return step(
            kept(sql), arguments.size(),
            [&arguments](const auto& bind) {
                for (const Value& argument : arguments) bind(argument);
            },
            sink);
    }

    long run_rows(std::string_view sql, const SentRowsRef& rows, std::size_t first, std::size_t count) override {
        return step(kept(sql), count * rows.columns(),
                    [&](const auto& bind) {
                        for (std::size_t row = first; row < first + count; ++row) {
                            for (std::size_t column = 0; column < rows.columns(); ++column) bind(rows(row, column));
                        }
                    },
                    {});
    }

    // Takes the write lock at once: a reader that turned writer later could not wait for it. The first unit of work
    // switches the file to its write-ahead log, so that a file that a start refuses is never written to.
    void begin() override {
        if (!log_) switch_to_write_ahead_log();
        run_once("begin immediate");
        if (!log_) log_ = files_of_the_log();
    }

    // Work committed to a file that is no longer at its path, or to a log that another program has deleted, would be
    // lost without a word.
    void commit() override {
        if (has_moved()) {
            throw DatabaseUnavailable("数据库文件 " + path_ + " 已被移走、删除或替换，工作没有保存；请重新启动程序");
        }
        run_once("commit");
    }
    void rollback() noexcept override { sqlite3_exec(database_.get(), "rollback", nullptr, nullptr, nullptr); }
    // A file has no reply that could be lost, so no COMMIT is ever in doubt.
    bool took_effect(const CommitInDoubt& /*commit*/) override { return false; }

    // The pager counts each change to the file that it comes to see, committed by this connection or another, and
    // each row that this connection writes counts too, committed or not.
    std::optional<ContentMark> content_mark() override {
        unsigned int version = 0;
        if (sqlite3_file_control(database_.get(), "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return {};
        return ContentMark{version, sqlite3_total_changes64(database_.get())};
    }

    const Dialect& dialect() const override { return sqlite_dialect; }
    std::string description() const override { return path_; }
    std::optional<std::string> login() const override { return {}; }
    bool holds_file(const std::string& path) const override {
        const Identity target = file_at(path);
        if (!target) return false;
        const auto& [log, shared_memory] = files_of_the_log();
        return target == file_at(main_path()) || target == log || target == shared_memory;
    }

private:
    void check(int result) const {
        if (result == SQLITE_OK || result == SQLITE_DONE) return;
        if (result == SQLITE_BUSY) throw DatabaseUnavailable("数据库文件正被其他程序锁定");
        throw DatabaseError(
            explained(result, sqlite3_extended_errcode(database_.get()), path_, sqlite3_errmsg(database_.get())));
    }

    void refuse_what_cannot_keep_work() const {
        sqlite3_vfs* vfs = nullptr;
        sqlite3_file_control(database_.get(), "main", SQLITE_FCNTL_VFS_POINTER, &vfs);
        const char* file = sqlite3_db_filename(database_.get(), "main");
        if (!file || !*file || (vfs && std::string_view(vfs->zName) == "memdb")) {
            throw DatabaseError("数据库 " + path_ + " 只在内存中，程序结束时什么也留不下");
        }
        if (sqlite3_db_readonly(database_.get(), "main") == 1) {
            throw DatabaseError("数据库文件 " + path_ + " 是只读的，保存不了任何工作");
        }
    }

    // A file that another program made in UTF-16 converts our texts, and refuses any that are not valid UTF-8. A new
    // or empty file has no encoding yet, and answers UTF-8.
    void refuse_other_encodings() {
        std::string encoding;
        run_once("pragma encoding", [&encoding](Record& row) { encoding = row.at(0).text(); });
        if (encoding != "UTF-8") {
            throw DatabaseError("数据库文件 " + path_ + " 的文字编码是 " + encoding +
                                "，本程序只能使用 UTF-8 编码的文件");
        }
    }

    bool has_moved() {
        int moved = 0;
        check(sqlite3_file_control(database_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved));
        return moved || !log_ || !log_->first || *log_ != files_of_the_log();
    }

    std::pair<Identity, Identity> files_of_the_log() const {
        return {file_at(log_path()), file_at(main_path() + "-shm")};
    }

    std::string main_path() const { return sqlite3_db_filename(database_.get(), "main"); }
    std::string log_path() const { return sqlite3_filename_wal(sqlite3_db_filename(database_.get(), "main")); }

    // Polls at a short, even pace. Under the library's own growing pauses, whoever has waited longest asks least.
    // The wait ends where the call that waited returns, in `prepare` or `step`.
    bool keep_waiting(int tries) {
        if (tries == 0) waiting_since_ = Clock::now();
        waits.glance(waiting_since_);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Clock::now() - waiting_since_ < lock_patience;
    }

    // The switch does not wait for a lock by itself, and several first starts may meet here.
    // A file where the log cannot be kept stays in its old mode without an error.
    void switch_to_write_ahead_log() {
        const auto deadline = Clock::now() + lock_patience;
        int result = SQLITE_BUSY;
        std::string mode;
        const auto read_mode = [](void* read, int /*columns*/, char** values, char** /*names*/) {
            *static_cast<std::string*>(read) = values[0] ? values[0] : "";
            return 0;
        };
        const Waits::Scope wait(waits);
        while (result == SQLITE_BUSY && Clock::now() < deadline) {
            result = sqlite3_exec(database_.get(), "pragma journal_mode = wal", read_mode, &mode, nullptr);
            if (result == SQLITE_BUSY) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            waits.glance(deadline - lock_patience);
        }
        check(result);
        if (mode != "wal") throw DatabaseError("数据库文件 " + path_ + " 无法使用预写日志 (WAL)，不能安全地保存工作");
    }

    // Takes the first statement off `sql`.
    Statement prepare(std::string_view& sql) {
        sqlite3_stmt* handle = nullptr;
        const char* rest = nullptr;
        const Waits::Scope wait(waits);
        check(sqlite3_prepare_v2(database_.get(), sql.data(), static_cast<int>(sql.size()), &handle, &rest));
        sql = handle ? std::string_view(rest, sql.end()) : std::string_view();
        Statement statement{.handle = std::unique_ptr<sqlite3_stmt, Release>(handle)};
        for (int column = 0; column < sqlite3_column_count(handle); ++column) {
            statement.types.push_back(declared_type(handle, column));
        }
        return statement;
    }

    // A statement with arguments, prepared when it is first run.
    const Statement& kept(std::string_view sql) {
        auto found = statements_.find(sql);
        if (found == statements_.end()) {
            std::string_view rest = sql;
            found = statements_.emplace(sql, prepare(rest)).first;
        }
        return found->second;
    }

    long run_once(std::string_view sql, const RecordSink& sink = {}) {
        long written = 0;
        while (!sql.empty()) {
            const Statement statement = prepare(sql);
            if (statement.handle)
                written = step(
                    statement, 0, [](const auto& /*bind*/) {}, sink);
        }
        return written;
    }

    // Binds so many arguments, which `each_argument` hands in their order to the function that it is given, each
    // read where it lies, and steps through the statement.
    template <class EachArgument>
    long step(const Statement& statement, std::size_t arguments, const EachArgument& each_argument,
              const RecordSink& sink) {
        const std::unique_ptr<sqlite3_stmt, Reset> handle(statement.handle.get());
        // Reserved, so that no text that is bound moves.
        std::vector<std::string> texts;
        texts.reserve(arguments);
        int index = 0;
        each_argument([&](const Value& argument) { check(bind_argument(handle.get(), ++index, argument, texts)); });

        Record record;
        int result = SQLITE_OK;
        const Waits::Scope wait(waits);
        while ((result = sqlite3_step(handle.get())) == SQLITE_ROW) {
            if (!sink) continue;
            record.clear();
            record.reserve(statement.types.size());
            int column = 0;
            for (const Type type : statement.types) record.push_back(read_column(handle.get(), column++, type));
            sink(record);
        }
        check(result);
        return sqlite3_stmt_readonly(handle.get()) ? 0 : sqlite3_changes(database_.get());
    }

    std::string path_;
    std::unique_ptr<sqlite3, Release> database_;
    // The log and its shared memory as the first unit of work found them.
    std::optional<std::pair<Identity, Identity>> log_;
    TextMap<Statement> statements_;
    Clock::time_point waiting_since_;
};

}  // namespace

std::unique_ptr<Connection> connect_sqlite(const std::string& path, bool may_create) {
    return std::make_unique<Sqlite>(path, may_create);
}

}  // namespace stockbook
