#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/desk.h"

namespace stockbook::test {

using Texts = std::vector<std::string>;

// The database that STOCKBOOK_DATABASE names; without it, a new SQLite file.
inline std::optional<std::string> named_database() {
    const char* url = std::getenv("STOCKBOOK_DATABASE");
    return url ? std::optional<std::string>(url) : std::nullopt;
}

// Undrawn windows on a new SQLite file.
class AtADesk : public testing::Test {
protected:
    std::unique_ptr<Hands> hands = make_plain_hands();
    Desk desk{*hands};
};

}  // namespace stockbook::test
