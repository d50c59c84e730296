#include "replay/faults.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/database_error.h"

namespace stockbook::test {
namespace {

std::string lower_case(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

void Faults::add(const std::string& verb, const std::string& table) {
    if (!std::set<std::string>{"", "select", "insert", "update", "delete"}.contains(verb)) {
        throw std::runtime_error("no such verb: " + verb);
    }
    waiting_.push_back({verb, lower_case(table)});
}

void Faults::strike(std::string_view sql) {
    if (waiting_.empty()) return;

    std::istringstream words(lower_case(sql));
    std::string verb;
    words >> verb;
    std::set<std::string> tables;
    for (std::string before = verb, word; words >> word; before = word) {
        if (before == "from" || before == "join" || before == "into" || before == "update" || before == "copy") {
            tables.insert(word);
        }
    }
    // A copy of rows into a table inserts them, and a script that fails the insert means it too.
    if (verb == "copy") verb = "insert";

    const auto fault = std::ranges::find_if(waiting_, [&](const Fault& each) {
        const bool by_verb = each.verb.empty() ? verb != "select" : each.verb == verb;
        return by_verb && (each.table.empty() || tables.contains(each.table));
    });
    if (fault == waiting_.end()) return;
    waiting_.erase(fault);
    throw DatabaseError("the script made this fail: " + std::string(sql.substr(0, 60)));
}

}  // namespace stockbook::test
