/*
 * Shows a DataWidget's rows and subtotals as the lines of one Qt table. Lines count from 0 and
 * include subtotals; rows count from 1 and do not, and most of the code converts between the two.
 * `refresh` tells Qt when lines or columns change, while `data` reads each text from the
 * DataWidget when asked. The conversions search by halves, so the subtotals must be in the order
 * of `after_row`.
 */
#include "platform/qt/grid_model.h"

#include <algorithm>

#include "platform/qt/reported.h"
#include "platform/qt/to_qt.h"

namespace stockbook::qt {

bool GridModel::refresh() {
    const int lines = dw_.rowcount() + static_cast<int>(dw_.subtotals.size());
    if (columns_ != dw_.shown_columns()) {
        beginResetModel();
        columns_ = dw_.shown_columns();
        lines_ = lines;
        endResetModel();
        return true;
    }
    // No line keeps any state here, so it is all the same where the lines came or went.
    if (lines > lines_) {
        beginInsertRows({}, lines_, lines - 1);
        lines_ = lines;
        endInsertRows();
    } else if (lines < lines_) {
        beginRemoveRows({}, lines, lines_ - 1);
        lines_ = lines;
        endRemoveRows();
    }
    return false;
}

int GridModel::subtotals_above(int line) const {
    const Subtotal* first = dw_.subtotals.data();
    const auto beyond = std::ranges::partition_point(
        dw_.subtotals, [&](const Subtotal& subtotal) { return subtotal.after_row + (&subtotal - first) < line; });
    return static_cast<int>(beyond - dw_.subtotals.begin());
}

const Subtotal* GridModel::subtotal_at(int line) const {
    const int above = subtotals_above(line);
    if (above == std::ssize(dw_.subtotals)) return nullptr;
    const Subtotal& next = dw_.subtotals[static_cast<std::size_t>(above)];
    // The first subtotal that is not above the line is the only one that can stand on it.
    return next.after_row + above == line ? &next : nullptr;
}

int GridModel::row_at(const QModelIndex& index) const {
    return subtotal_at(index.row()) ? 0 : index.row() - subtotals_above(index.row()) + 1;
}

QModelIndex GridModel::index_of(int row, std::size_t column) const {
    const auto above = std::ranges::lower_bound(dw_.subtotals, row, {}, &Subtotal::after_row) - dw_.subtotals.begin();
    return index(row - 1 + static_cast<int>(above),
                 static_cast<int>(std::ranges::find(columns_, column) - columns_.begin()));
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole) return {};
    return reported(*this, dw_.window().desktop(), [&]() -> QVariant {
        const std::size_t column = column_at(index);
        if (const Subtotal* subtotal = subtotal_at(index.row())) return to_qt(dw_.subtotal_text(*subtotal, column));
        const int row = row_at(index);
        // The line count dates from the last `refresh`, and the row may have gone since.
        if (!dw_.has_row(row)) return {};
        return to_qt(dw_.definition().columns[column].display_text(dw_.get(row, column)));
    });
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return reported(*this, dw_.window().desktop(), [&]() -> QVariant {
        return to_qt(dw_.definition().columns[columns_[static_cast<std::size_t>(section)]].label);
    });
}

}  // namespace stockbook::qt
