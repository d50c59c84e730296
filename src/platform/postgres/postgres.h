#pragma once

#include <memory>
#include <string>

#include "platform/connection.h"

namespace stockbook {

// Whether the text names a PostgreSQL database, as libpq takes it: a `postgresql://` URL, or keywords and values such
// as "host=localhost dbname=stockbook".
bool names_postgres(const std::string& address);

// An address of the database that libpq takes, without user or password: a URL, with the folder of a Unix socket as
// its host parameter.
std::string postgres_address(const std::string& host, const std::string& port, const std::string& database);

// Connects to an address that `names_postgres`. A connection that is lost, or whose server stops answering, is made
// again for the next piece of work.
std::unique_ptr<Connection> connect_postgres(const std::string& url);

}  // namespace stockbook
