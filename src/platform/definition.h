#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace stockbook {

class RowRef;

// The values that a column offers, and the words it shows for them.
struct CodeTable {
    struct Entry {
        std::string label;
        Value value;
    };

    std::vector<Entry> entries;
    // Where set, the entries are those of a database table: they are read afresh for each drop-down, they show with
    // their code, and any other code may be typed as well.
    std::function<std::vector<Entry>()> read;

    // "label<TAB>value/" for each entry.
    static CodeTable parse(std::string_view values);

    const Entry* with_value(const Value& value) const;
    // The entry that a clerk means by typing its value or its label.
    const Entry* meant_by(std::string_view text) const;
};

struct Column {
    std::string name;
    std::string label;
    Type type = Type::text;
    // In half-width characters; a column of width 0 is not drawn.
    int width = 0;
    bool editable = false;
    // A cell has a button of its own, which raises `ue_buttonclick`.
    bool has_button = false;
    // The decimals that are shown even when they are zero.
    int decimals = 0;
    // What the select reads. A column without it is neither read nor stored.
    std::string source;
    Value initial;
    std::shared_ptr<CodeTable> codes;
    // Holds codes, which are read in their ASCII forms whatever the input method's mode; the ideographic space is a
    // blank like any other. Other texts, such as names, stay as they are typed.
    bool ascii_code = false;
    // Works the cell out from the others of its row.
    std::function<Value(const RowRef&)> computed;
    // Names the column whose sum over all rows this one gives. A definition has at most one such.
    std::string sum_of;

    bool is_number() const { return type == Type::decimal || type == Type::integer; }
    // What a cell shows, and what it holds while it is being edited.
    std::string display_text(const Value& value) const;
    std::string edit_text(const Value& value) const;
    // Nothing when the text is no value of this column.
    std::optional<Value> parse(std::string_view text) const;
    // Tells the clerk why `parse` gave nothing.
    std::string complaint(std::string_view text) const;
};

// A DataWidget object: its columns, where its rows come from, and where they go.
struct Definition {
    std::string name;
    // A form shows the current row alone, in this many fields to a line. 0 makes a grid.
    int fields_per_line = 0;
    std::vector<Column> columns;

    std::string from;
    // Its question marks are the retrieval's arguments.
    std::string where;
    std::string order_by;

    std::string table;
    std::string key;
    // The database numbers new rows.
    bool generated_key = false;
    // Where it does, the columns whose cells tell a new row from every other row of the table once it is stored, so
    // that its number can be read back; the first is the one by which the table is searched.
    std::vector<std::string> new_rows_told_by;
    // A stored row is only written while the database still has these columns as they were last read or stored.
    // The first of them counts the writes.
    std::vector<std::string> guards;

    // A report's default format, in its text form.
    std::string syntax;

    bool is_form() const { return fields_per_line > 0; }
    // Columns count from 0.
    std::optional<std::size_t> find_column(std::string_view column) const;
    std::size_t column_index(std::string_view column) const;
    const Column& column(std::string_view column) const { return columns[column_index(column)]; }
    // The select without its where and order.
    std::string select_text() const;
};

}  // namespace stockbook
