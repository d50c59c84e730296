#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stockbook::bench {

// The values of a result, kept in the least room there is: their bytes one after another.
struct Kept {
    std::string bytes;
    // Where each value ends in `bytes`, with the top bit set for a NULL.
    std::vector<std::uint32_t> ends;
    std::size_t rows = 0;
};

// The database through its own library and nothing else, as durable as the program has it. No code of the program is
// in here, so that a slow adapter cannot raise the floor along with the figure.
class Floor {
public:
    // Texts, or null pointers for NULL.
    using Arguments = std::vector<const char*>;
    // A row of a result as texts; a NULL has no data.
    using Row = std::span<const std::string_view>;
    using Each = std::function<void(Row)>;
    // The rows that a statement returned, or that it changed.
    using Statement = std::function<std::size_t(const Arguments&, const Each&)>;

    static std::unique_ptr<Floor> open(const std::string& database);
    virtual ~Floor() = default;

    // Parameters are written $1, $2, … in the order of their first use. A statement that returns rows and is given
    // no `Each` reads every value all the same.
    virtual Statement prepare(const std::string& sql) = 0;
    // Runs a select and keeps all its values, as a list does.
    virtual Kept keep(const std::string& sql) = 0;
    // Sends these lines, tab-separated as PostgreSQL's COPY reads them, to a COPY … FROM STDIN; returns its count.
    virtual std::size_t copy(const std::string& sql, const std::string& data) = 0;
};

}  // namespace stockbook::bench
