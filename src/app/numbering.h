#pragma once

#include "platform/transaction.h"

namespace stockbook {

// The next of "202403010001", "202403010002", … for this scope and day, past those that `is_taken`.
// The counter is a row like any other: inside a unit of work it is rolled back with it.
std::string draw_number(Transaction& sqlca, const std::string& scope, Date day,
                        const std::function<bool(const std::string&)>& is_taken);

}  // namespace stockbook
