#pragma once

#include <libpq-fe.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/connection.h"

namespace stockbook {

// Connects as PQconnectdbParams does, each address within its `connect_timeout`, or throws why it could not, as
// `explained` tells it. The connection that it returns gives the server's code in each of its messages.
PGconn* connected(const char* const* keywords, const char* const* values);

// Throws the failure of a statement on a connection that had been made, or of the connection itself:
// DatabaseUnavailable where the connection has gone, DatabaseError otherwise.
[[noreturn]] void throw_failure(const PGconn* connection, const PGresult* result, std::string_view role);

// Runs a statement on the session that is being checked, and returns its rows.
using Ask = std::function<std::vector<Record>(const std::string& sql)>;

// Checks a new session before it is given any setting, and refuses, with one line and leaving the database as it
// was, a session that cannot keep the program's work: one that a pooler shares with other clients, a read-only one,
// that of a standby, or one whose schema other roles than the owner may create in, where they could hide functions
// under the names of built-in ones. `schema` is the schema of the program's tables, found at the first session and
// kept to by the later ones. Returns the setting that keeps the session to it.
std::string checked_session(PGconn* session, const Ask& ask, Waits& waits, std::string& schema);

}  // namespace stockbook
