#include "platform/cell_blocks.h"

#include <algorithm>

namespace stockbook {

CellBlocks::CellBlocks(std::size_t columns)
    : columns_(columns),
      rows_per_block_(std::max<std::size_t>(block_bytes / std::max<std::size_t>(columns, 1) / sizeof(Value), 1)) {}

Value* CellBlocks::next_row() {
    if (columns_ == 0) return nullptr;
    if (rows_left_ == 0) {
        cells_.push_back(std::make_unique<Value[]>(rows_per_block_ * columns_));
        rows_left_ = rows_per_block_;
    }
    return cells_.back().get() + columns_ * (rows_per_block_ - rows_left_--);
}

void CellBlocks::lodge_texts(Value* cells) {
    for (Value* cell = cells; cell != cells + columns_; ++cell) {
        cell->lodge_text([this](std::size_t bytes) { return room_for(bytes); });
    }
}

// A text of more than a few hundred bytes would leave much of a block unused, and gains little by it.
char* CellBlocks::room_for(std::size_t bytes) {
    if (bytes > block_bytes / 8) return nullptr;
    if (bytes > bytes_left_) {
        texts_.push_back(std::make_unique_for_overwrite<char[]>(block_bytes));
        bytes_left_ = block_bytes;
    }
    bytes_left_ -= bytes;
    return texts_.back().get() + (block_bytes - bytes_left_ - bytes);
}

}  // namespace stockbook
