#pragma once

#include "platform/transaction.h"

namespace stockbook {

// A `postgresql://` URL, or else the path of a SQLite file.
std::unique_ptr<Connection> connect(const std::string& path_or_url);

// Gives an empty database its tables and first rows, with this user as its superuser.
// Throws DatabaseError, and changes nothing, when the database belongs to a newer version of the program.
void prepare_database(Transaction& sqlca, const std::string& first_user);

}  // namespace stockbook
