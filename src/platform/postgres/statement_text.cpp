#include "platform/postgres/statement_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "platform/database_error.h"
#include "platform/text.h"

namespace stockbook {
namespace {

// Appends an array element: in quotes, with a backslash before each quote and backslash.
void append_element(std::string& array, std::string_view text) {
    const auto is_special = [](char c) { return c == '"' || c == '\\'; };
    array += '"';
    for (auto special = std::ranges::find_if(text, is_special); special != text.end();
         special = std::ranges::find_if(text, is_special)) {
        const auto before = static_cast<std::size_t>(special - text.begin());
        array.append(text.substr(0, before)).append(1, '\\').append(1, *special);
        text.remove_prefix(before + 1);
    }
    array.append(text).append(1, '"');
}

// The bytes that a cell of COPY's text format cannot hold as they are, and NUL, which no text of the server's can.
constexpr std::array<bool, 256> not_copied_as_is = [] {
    std::array<bool, 256> special{};
    for (const char each : {'\\', '\t', '\n', '\r', '\0'}) special[static_cast<unsigned char>(each)] = true;
    return special;
}();

// Appends a cell of a row that COPY reads as text: a backslash before each backslash, and the escapes of a tab, a
// newline and a carriage return, which would otherwise end the cell or the row. The bytes between them go in runs.
void append_copied(std::string& data, std::string_view text) {
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (!not_copied_as_is[static_cast<unsigned char>(c)]) continue;
        if (c == '\0') refuse_nul(text);
        data.append(text.data() + run, at - run).append(1, '\\');
        data += c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : c;
        run = at + 1;
    }
    data.append(text.data() + run, text.size() - run);
}

// Appends a cell by `escaped`, or `null` for NULL; a value that is no text goes as its text, an integer without a
// text of its own.
void append_cell(std::string& sent, const Value& cell, std::string_view null,
                 void (*escaped)(std::string&, std::string_view)) {
    if (cell.is_null()) {
        sent += null;
    } else if (const auto text = cell.as_text()) {
        escaped(sent, *text);
    } else if (const auto integer = cell.as<long>()) {
        std::array<char, 24> digits{};
        const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), *integer).ptr;
        escaped(sent, std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
    } else {
        escaped(sent, cell.text());
    }
}

}  // namespace

std::string unnested_rows(std::size_t columns) {
    const std::string unnested = "pg_catalog.unnest(" + std::string(array_argument) + ")";
    std::vector<std::string_view> arrays(columns, unnested);
    std::vector<std::string> names;
    for (std::size_t column = 0; column < columns; ++column) names.push_back("c" + std::to_string(column));
    return "rows from (" + joined(arrays, ", ") + ") with ordinality as r (" + joined(names, ", ") + ", n)";
}

void refuse_nul(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) throw DatabaseError("文字中含有无效的字符");
}

Record column_arrays(const SentRowsRef& rows) {
    std::vector<std::string> arrays(rows.columns(), "{");
    for (std::size_t row = 0; row < rows.rows(); ++row) {
        for (std::size_t column = 0; column < rows.columns(); ++column) {
            std::string& array = arrays[column];
            if (array.size() > 1) array += ',';
            append_cell(array, rows(row, column), "NULL", append_element);
        }
    }
    Record arguments;
    for (std::string& array : arrays) arguments.emplace_back(std::move(array.append(1, '}')));
    return arguments;
}

std::size_t append_copied_rows(std::string& data, const SentRowsRef& rows, std::size_t first, std::size_t enough) {
    std::size_t row = first;
    while (row < rows.rows() && data.size() < enough) {
        for (std::size_t column = 0; column < rows.columns(); ++column) {
            if (column > 0) data += '\t';
            append_cell(data, rows(row, column), "\\N", append_copied);
        }
        data += '\n';
        ++row;
    }
    return row;
}

std::string with_numbered_parameters(std::string_view sql) {
    std::string numbered;
    bool in_literal = false;
    int count = 0;
    for (const char c : sql) {
        if (c == '\'') in_literal = !in_literal;
        if (c == '?' && !in_literal) {
            numbered += '$' + std::to_string(++count);
        } else {
            numbered += c;
        }
    }
    return numbered;
}

}  // namespace stockbook
