#pragma once

#include <set>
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
    struct Touches {
        std::string verb;
        std::string writes;
        std::set<std::string> reads;
        // An update whose from clause names tables of the program's.
        bool joins_tables = false;
    };
    static Touches touches(std::string_view sql);

    struct Fault {
        std::string verb;
        std::string table;
    };

    std::vector<Fault> waiting_;
};

}  // namespace stockbook::test
