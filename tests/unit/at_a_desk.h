#pragma once

#include <gtest/gtest.h>

#include "support/desk.h"

namespace stockbook::test {

using Texts = std::vector<std::string>;

// Undrawn windows on a new SQLite file.
class AtADesk : public testing::Test {
protected:
    std::unique_ptr<Hands> hands = make_plain_hands();
    Desk desk{*hands};
};

}  // namespace stockbook::test
