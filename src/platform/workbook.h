#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/value.h"

namespace stockbook {

struct WorkbookError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Rows of cells as text. A number is written in plain digits, and an empty cell is the empty text.
using Worksheet = std::vector<std::vector<std::string>>;

// The leftmost `columns` of the first worksheet of an .xls file.
Worksheet read_worksheet(const std::string& path, std::size_t columns,
                         std::chrono::milliseconds time_limit = std::chrono::seconds(15));

// Writes an .xlsx file. Rows and columns count from 0. Numbers stay numbers, and no text becomes a formula.
void write_workbook(const std::string& path, const std::vector<std::string>& headings, std::size_t rows,
                    const std::function<Value(std::size_t row, std::size_t column)>& cell);

}  // namespace stockbook
