#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stockbook::test {

// The statements that a script has said will fail. Each fails once.
class Faults {
public:
    // Without a verb, any write to the table.
    void add(const std::string& verb, const std::string& table);
    void add_commit() { waiting_.push_back({"commit", ""}); }
    // Throws DatabaseError when this is such a statement.
    void strike(std::string_view sql);

private:
    struct Fault {
        std::string verb;
        std::string table;
    };

    std::vector<Fault> waiting_;
};

}  // namespace stockbook::test
