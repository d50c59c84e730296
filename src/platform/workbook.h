#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace stockbook {

struct WorkbookError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Rows of cells as text. A number is written in plain digits, and an empty cell is the empty text. The cells lie in
// one text, one after another and row after row, as the reader hands them over.
class Worksheet {
public:
    Worksheet() = default;
    // Cells that each end with a NUL, so many to a row; a last row that falls short has empty cells for the rest.
    // Throws WorkbookError for a cell longer than an import takes.
    Worksheet(std::string cells, std::size_t columns);

    std::size_t size() const { return (ends_.size() + columns_ - 1) / columns_; }
    // Lasts as long as the sheet.
    std::string_view cell(std::size_t row, std::size_t column) const;

private:
    std::string cells_;
    // Where each cell ends, at its NUL.
    std::vector<std::uint32_t> ends_;
    std::size_t columns_ = 1;
};

// The leftmost `columns` of the first worksheet of an .xls file.
Worksheet read_worksheet(const std::string& path, std::size_t columns,
                         std::chrono::milliseconds time_limit = std::chrono::seconds(15));

// Writes an .xlsx file. Rows and columns count from 0. Numbers stay numbers, and no text becomes a formula.
void write_workbook(const std::string& path, const std::vector<std::string>& headings, std::size_t rows,
                    const std::function<Value(std::size_t row, std::size_t column)>& cell);

}  // namespace stockbook
