// How a PostgreSQL database is told from a SQLite file, and named again for the clerk.

#include <gtest/gtest.h>

#include "platform/postgres/postgres.h"

namespace stockbook::test {
namespace {

TEST(PostgresAddress, IsTakenAsLibpqTakesIt) {
    // An equals sign alone does not decide: `dbname = stockbook` counts, spaces and all, while
    // `./odd=name.db`, `file:books.db?mode=ro` and `/home/li/books=2024.db` hold one too and stay
    // files.
    const std::pair<const char*, bool> cases[] = {
        {"postgresql://boss@localhost/stockbook", true},
        {"postgres://localhost", true},
        {"host=localhost dbname=stockbook user=boss", true},
        {"dbname = stockbook", true},
        {"stockbook.db", false},
        {"./odd=name.db", false},
        {"file:books.db?mode=ro", false},
        {"/home/li/books=2024.db", false},
    };
    for (const auto& [address, is_postgres] : cases) EXPECT_EQ(names_postgres(address), is_postgres) << address;
}

TEST(PostgresAddress, NamesTheServerSoThatTheAddressCanBeUsed) {
    // Host, port, database, then the address expected. An IPv6 host needs brackets to keep its
    // colons apart from the port's; a socket directory moves to the `host` parameter, its slashes
    // escaped; a name is escaped byte by byte in UTF-8, so 库 gives %E5%BA%93.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"127.0.0.1", "5432", "stockbook", "postgresql://127.0.0.1:5432/stockbook"},
        {"db.example.com", "6432", "books", "postgresql://db.example.com:6432/books"},
        {"::1", "5432", "stockbook", "postgresql://[::1]:5432/stockbook"},
        {"/var/run/postgresql", "5432", "stockbook",
         "postgresql:///stockbook?host=%2Fvar%2Frun%2Fpostgresql&port=5432"},
        {"/tmp", "5433", "库存 2024", "postgresql:///%E5%BA%93%E5%AD%98%202024?host=%2Ftmp&port=5433"},
    };
    for (const auto& [host, port, database, address] : cases) {
        EXPECT_EQ(postgres_address(host, port, database), address);
        // An address built here has to be recognised when it is used, including the socket form
        // with nothing between its slashes.
        EXPECT_TRUE(names_postgres(postgres_address(host, port, database)));
    }
}

}  // namespace
}  // namespace stockbook::test
