#pragma once

#include <memory>
#include <string>

#include "platform/connection.h"

namespace stockbook {

// Connects to a `postgresql://` URL. A connection that is lost, or whose server stops answering, is made again for
// the next piece of work.
std::unique_ptr<Connection> connect_postgres(const std::string& url);

}  // namespace stockbook
