#pragma once

#include <span>

#include "platform/definition.h"
#include "platform/dialect.h"

namespace stockbook {

enum class Comparison { equal, unequal, less, at_most, greater, at_least, contains };

// One row of a query.
struct Criterion {
    const Column* column;
    Comparison comparison;
    std::string value;
    // How it is joined to the next; "and" binds first.
    bool or_next = false;
};

// A value that its column cannot be compared with.
struct BadCriterion : std::runtime_error {
    BadCriterion(const std::string& what, std::size_t its_index) : std::runtime_error(what), index(its_index) {}

    std::size_t index;
};

// The where text. It is made of the columns' own sources, fixed operators and quoted values, and of nothing else.
std::string where_text(std::span<const Criterion> criteria, const Dialect& dialect);

}  // namespace stockbook
