#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stockbook::bench {

// The values of a result, kept in the least room there is: their bytes one after another, in blocks that are never
// moved, so that keeping more never holds a copy of what is kept.
class Kept {
public:
    void add(const char* text, std::size_t size);
    std::size_t rows = 0;

private:
    static constexpr std::size_t block = 1 << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = block;
    // Where each value ends, with the top bit set for a NULL.
    std::deque<std::uint32_t> ends_;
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
    // Runs a select and keeps all its values, as a list does, by the fastest way that the database has.
    virtual Kept keep(const std::string& sql) = 0;
    // Sends these lines, tab-separated as PostgreSQL's COPY reads them, to a COPY … FROM STDIN; returns its count.
    virtual std::size_t copy(const std::string& sql, const std::string& data) = 0;
};

}  // namespace stockbook::bench
