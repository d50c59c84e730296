#pragma once

#include <optional>

#include "platform/transaction.h"

namespace stockbook {

// A PostgreSQL database as libpq names it (a `postgresql://` URL, or keywords), or else the path of a SQLite file,
// which is created when it is missing.
std::unique_ptr<Connection> connect(const std::string& path_or_url);

// A database as a start finds it, before anything is written to it.
struct FoundDatabase {
    // Missing while the SQLite file does not exist yet.
    std::optional<Transaction> sqlca;
    // It waits for its first start.
    bool is_empty = false;
};

// Looks at the database and writes nothing, nor makes the file. Throws DatabaseError for a database that cannot keep
// work, for another program's, and for a newer version's. A missing file's folder must exist, unless it may be made.
FoundDatabase find_database(const std::string& path_or_url, bool may_make_folder);

// Connects, making a missing file and its folder, and prepares the database as `prepare_database` does.
Transaction open_database(const std::string& path_or_url, const std::string& first_user);

// Throws DatabaseError when the database belongs to another version of the program.
void check_version(Transaction& sqlca);

// Gives an empty database its tables and first rows, with this user as its superuser.
// Throws DatabaseError, and changes nothing, when the database belongs to a newer version of the program.
void prepare_database(Transaction& sqlca, const std::string& first_user);

}  // namespace stockbook
