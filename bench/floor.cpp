#include "floor.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <stdexcept>

namespace stockbook::bench {
namespace {

class SqliteFloor final : public Floor {
public:
    explicit SqliteFloor(const std::string& path) {
        sqlite3* database = nullptr;
        sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        database_.reset(database, sqlite3_close_v2);
        sqlite3_exec(database, "pragma synchronous = full; pragma cache_size = -32768", nullptr, nullptr, nullptr);
    }

    Statement prepare(const std::string& sql) override {
        sqlite3_stmt* handle = nullptr;
        sqlite3_prepare_v2(database_.get(), sql.c_str(), -1, &handle, nullptr);
        if (!handle) throw std::runtime_error(sqlite3_errmsg(database_.get()));
        return [kept = std::shared_ptr<sqlite3_stmt>(handle, sqlite3_finalize)](Arguments arguments) {
            sqlite3_stmt* statement = kept.get();
            for (int index = 0; const char* text : arguments)
                sqlite3_bind_text(statement, ++index, text, -1, SQLITE_STATIC);
            std::size_t length = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int column = sqlite3_column_count(statement); column-- > 0;) {
                    sqlite3_value* value = sqlite3_column_value(statement, column);
                    if (sqlite3_value_text(value)) length += static_cast<std::size_t>(sqlite3_value_bytes(value));
                }
            }
            if (sqlite3_reset(statement) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(statement)));
            return length;
        };
    }

private:
    std::shared_ptr<sqlite3> database_;
};

class PostgresFloor final : public Floor {
public:
    explicit PostgresFloor(const std::string& url) : connection_(PQconnectdb(url.c_str()), PQfinish) {}

    Statement prepare(const std::string& sql) override {
        const std::string name = "s" + std::to_string(++count_);
        fetch(PQprepare(connection_.get(), name.c_str(), sql.c_str(), 0, nullptr));
        return [this, name](Arguments arguments) {
            return fetch(PQexecPrepared(connection_.get(), name.c_str(), static_cast<int>(arguments.size()),
                                        arguments.begin(), nullptr, nullptr, 0));
        };
    }

private:
    std::size_t fetch(PGresult* result) const {
        const std::unique_ptr<PGresult, void (*)(PGresult*)> owner(result, PQclear);
        if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK) {
            throw std::runtime_error(PQerrorMessage(connection_.get()));
        }
        std::size_t length = 0;
        for (int row = 0; row < PQntuples(result); ++row) {
            for (int column = PQnfields(result); column-- > 0;)
                length += static_cast<std::size_t>(PQgetlength(result, row, column));
        }
        return length;
    }

    std::shared_ptr<PGconn> connection_;
    int count_ = 0;
};

}  // namespace

std::unique_ptr<Floor> Floor::open(const std::string& database) {
    if (database.starts_with("postgresql://")) return std::make_unique<PostgresFloor>(database);
    return std::make_unique<SqliteFloor>(database);
}

}  // namespace stockbook::bench
