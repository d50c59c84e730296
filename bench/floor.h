#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stockbook::bench {

// The database through its own library and nothing else, as durable as the program has it. No code of the program is
// in here, so that a slow adapter cannot raise the floor along with the figure.
class Floor {
public:
    using Arguments = std::initializer_list<const char*>;
    // Runs a prepared statement, fetches every value of its result, and returns their total length.
    using Statement = std::function<std::size_t(Arguments)>;

    static std::unique_ptr<Floor> open(const std::string& database);
    virtual ~Floor() = default;

    // Parameters are written $1, $2, … in the order of their first use.
    virtual Statement prepare(const std::string& sql) = 0;
};

}  // namespace stockbook::bench
