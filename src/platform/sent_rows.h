#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace stockbook {

using Record = std::vector<Value>;
// Is handed each row of a result, may move from it, and must not use the connection meanwhile.
using RecordSink = std::function<void(Record&)>;

// The values for a statement's question marks. Like a span, it is for parameters only.
class Arguments : public std::span<const Value> {
public:
    Arguments() = default;
    Arguments(const std::initializer_list<Value>& values) : span(values.begin(), values.size()) {}
    Arguments(const Record& values) : span(values) {}
};

// The rows that a statement of many rows is sent: so many rows, each with a cell for each of so many columns, read
// where they lie. Like `function_ref`, it is a view: its callable reads the cells through the references that it
// captured, and nothing here keeps them alive. So it is for parameters only, and must not be kept beyond the call
// that it is passed to.
class SentRowsRef {
public:
    // A cell must be one that lies somewhere: one that is made and returned would be gone before it is read.
    template <class Cells>
    requires std::is_lvalue_reference_v<std::invoke_result_t<const Cells&, std::size_t, std::size_t>> SentRowsRef(
        std::size_t rows, std::size_t columns, Cells cells)
        : rows_(rows), columns_(columns), cell_(std::move(cells)) {}
    // The first `columns` cells of each record.
    SentRowsRef(const std::vector<Record>& records, std::size_t columns)
        : SentRowsRef(records.size(), columns, [&records](std::size_t row, std::size_t column) -> const Value& {
              return records[row][column];
          }) {
        assert(std::ranges::all_of(records, [columns](const Record& record) { return record.size() >= columns; }) &&
               "each record holds the cells that are sent of it");
    }

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    const Value& operator()(std::size_t row, std::size_t column) const { return cell_(row, column); }

private:
    std::size_t rows_;
    std::size_t columns_;
    std::function<const Value&(std::size_t row, std::size_t column)> cell_;
};

}  // namespace stockbook
