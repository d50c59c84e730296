#pragma once

#include <memory>
#include <string>

#include "platform/connection.h"

namespace stockbook {

// Opens the SQLite file, and creates it if there is none.
std::unique_ptr<Connection> connect_sqlite(const std::string& path);

}  // namespace stockbook
