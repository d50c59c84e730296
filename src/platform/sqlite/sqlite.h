#pragma once

#include <memory>
#include <string>

#include "platform/connection.h"

namespace stockbook {

// Opens the SQLite file, and creates it if there is none and it may. Opening writes nothing. Throws DatabaseError for a
// database that cannot keep work: a read-only file, or one in memory.
std::unique_ptr<Connection> connect_sqlite(const std::string& path, bool may_create = true);

}  // namespace stockbook
