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

// Every table of the program's has a name that begins with T.
bool names_a_table(std::string_view word) {
    return word.size() > 1 && word.front() == 't' &&
           std::ranges::all_of(word, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

// A statement writes the table that follows its verb (`update`, `insert into`, `copy`, `delete from`) and reads those
// that follow `from` and `join` elsewhere. A write that joins other tables reads its own rows as a select would, so a
// script that fails the select of stock fails a posting that updates the stock by its lines as well.
Faults::Touches Faults::touches(std::string_view sql) {
    std::istringstream words(lower_case(sql));
    Touches touched;
    words >> touched.verb;
    const bool writes =
        touched.verb == "update" || touched.verb == "insert" || touched.verb == "delete" || touched.verb == "copy";
    for (std::string before = touched.verb, word; words >> word; before = word) {
        const bool names =
            before == "from" || before == "join" || before == "into" || before == "update" || before == "copy";
        if (!names) continue;
        if (writes && touched.writes.empty()) {
            touched.writes = word;
            continue;
        }
        touched.reads.insert(word);
        if (touched.verb == "update" && names_a_table(word)) touched.joins_tables = true;
    }
    // A copy of rows into a table inserts them, and a script that fails the insert means it too.
    if (touched.verb == "copy") touched.verb = "insert";
    return touched;
}

void Faults::add(const std::string& verb, const std::string& table) {
    if (!std::set<std::string>{"", "select", "insert", "update", "delete"}.contains(verb)) {
        throw std::runtime_error("no such verb: " + verb);
    }
    waiting_.push_back({verb, lower_case(table)});
}

void Faults::strike(std::string_view sql) {
    if (waiting_.empty()) return;

    const Touches touched = touches(sql);
    const auto fault = std::ranges::find_if(waiting_, [&](const Fault& each) {
        if (each.verb == "select") {
            return (touched.verb == "select" && touched.reads.contains(each.table)) ||
                   (touched.joins_tables && (touched.reads.contains(each.table) || touched.writes == each.table));
        }
        const bool by_verb = each.verb.empty() ? touched.verb != "select" : each.verb == touched.verb;
        return by_verb && (each.table.empty() || touched.writes == each.table);
    });
    if (fault == waiting_.end()) return;
    waiting_.erase(fault);
    throw DatabaseError("the script made this fail: " + std::string(sql.substr(0, 60)));
}

}  // namespace stockbook::test
