#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/value.h"

namespace stockbook {

// The cells of rows that arrive together, as those of a select, several rows to one allocation, and the texts among
// them that are too long for a cell, many to one allocation too. A list of hundreds of thousands of rows then spares
// most of what the allocator takes beside each allocation. A block takes 2 KiB at most: the allocator keeps gaps of
// that size from memory that was freed, where a block of many pages would take memory that the process did not hold.
//
// They live while anything holds them: a store holds those of its rows, and rows that are taken out of the store
// take them along.
class CellBlocks {
public:
    explicit CellBlocks(std::size_t columns);
    CellBlocks(const CellBlocks&) = delete;
    CellBlocks& operator=(const CellBlocks&) = delete;

    // The cells of one more row, all NULL. They last while the blocks do.
    Value* next_row();
    // Moves the long texts among a row's cells into the blocks, but for the longest.
    void lodge_texts(Value* cells);

private:
    static constexpr std::size_t block_bytes = 2048;

    char* room_for(std::size_t bytes);

    std::size_t columns_;
    std::size_t rows_per_block_;
    std::vector<std::unique_ptr<Value[]>> cells_;
    std::size_t rows_left_ = 0;
    std::vector<std::unique_ptr<char[]>> texts_;
    std::size_t bytes_left_ = 0;
};

}  // namespace stockbook
