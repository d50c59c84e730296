/*
 * Translates between the values of cells and the text a clerk sees or types, and builds the select
 * that reads a definition's columns. A column consults its code table first, if it has one, and
 * otherwise goes by its type. Typed text goes through `parse`, and `complaint` words the refusal
 * when that gives nothing.
 */
#include "platform/definition.h"

#include <algorithm>
#include <cassert>
#include <sstream>

#include "platform/text.h"

namespace stockbook {

CodeTable CodeTable::parse(std::string_view values) {
    CodeTable table;
    std::istringstream entries{std::string(values)};
    // The last entry may lack its slash. A label with no tab and value after it ends the loop and
    // is dropped.
    for (std::string label, value; std::getline(entries, label, '\t') && std::getline(entries, value, '/');) {
        table.entries.push_back({label, value});
    }
    return table;
}

// The pointer leads into `entries`, so it holds only until that vector changes. Of entries with
// equal values the first is found.
const CodeTable::Entry* CodeTable::with_value(const Value& value) const {
    const auto entry = std::ranges::find(entries, value, &Entry::value);
    return entry == entries.end() ? nullptr : &*entry;
}

const CodeTable::Entry* CodeTable::meant_by(std::string_view text) const {
    // Values go before labels: a text that is one entry's value and another's label means the
    // first of these.
    if (const Entry* entry = with_value(text)) return entry;
    const auto entry = std::ranges::find(entries, text, &Entry::label);
    return entry == entries.end() ? nullptr : &*entry;
}

std::string Column::display_text(const Value& value) const {
    // A value that the table lacks is not an error; it falls through and shows as it would without
    // codes.
    if (const auto* entry = codes ? codes->with_value(value) : nullptr) {
        return codes->read ? value.text() + " " + entry->label : entry->label;
    }
    // Midnight means that only the day matters.
    if (const auto moment = value.as<DateTime>(); moment && moment->time.count() == 0) return moment->date.text();
    const auto number = value.decimal();
    // The decimals are a minimum and nothing is rounded: with 2, 12.5 shows as "12.50" and 12.345
    // stays whole.
    return number ? number->text(decimals) : value.text();
}

std::string Column::edit_text(const Value& value) const {
    // With a table that is read, the cell shows code and label, but `parse` takes the whole text
    // as the code, so only the code is edited.
    return codes && codes->read ? value.text() : display_text(value);
}

std::optional<Value> Column::parse(std::string_view text) const {
    const std::string typed = ascii_code ? half_width(text) : std::string(text);
    // Only a fixed table limits what may be typed, and an empty text passes it by.
    if (!codes || codes->read || typed.empty()) return Value::parse(type, typed);
    const auto* entry = codes->meant_by(trimmed(typed));
    return entry ? std::optional(entry->value) : std::nullopt;
}

std::string Column::complaint(std::string_view text) const {
    const std::string start = label + "：“" + std::string(text) + "”";
    if (codes) return start + "不是可选的值";
    switch (type) {
        case Type::text: break;
        case Type::integer: return start + "不是有效的整数";
        case Type::decimal: return start + "不是有效的数字（最多 " + std::to_string(Decimal::max_digits) + " 位）";
        case Type::date: return start + "不是有效的日期，例如 2024-03-01";
        case Type::datetime: return start + "不是有效的日期，例如 2024-03-01 或 2024-03-01 09:00";
    }
    // Reached for text columns, whose case leaves the switch.
    return start + "含有无效的字符";
}

std::optional<std::size_t> Definition::find_column(std::string_view column) const {
    const auto found = std::ranges::find(columns, column, &Column::name);
    if (found == columns.end()) return {};
    return static_cast<std::size_t>(found - columns.begin());
}

// The name must exist; use `find_column` where it may not.
std::size_t Definition::column_index(std::string_view column) const {
    const auto index = find_column(column);
    assert(index && "a column that is asked for by its name is one of the definition's");
    return *index;
}

std::string Definition::select_text() const {
    // A column without a source still takes its place as "null", so the positions in the result
    // match the column indexes: "select a, null, b from t".
    const auto source = [](const Column& column) { return column.source.empty() ? "null" : column.source; };
    return "select " + joined(columns, ", ", source) + " from " + from;
}

}  // namespace stockbook
