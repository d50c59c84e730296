#pragma once

#include <QAbstractTableModel>

#include "platform/data_widget.h"

namespace stockbook::qt {

// A DataWidget's rows with its subtotals among them. Cells are read as they are painted, and nothing is copied.
class GridModel final : public QAbstractTableModel {
public:
    GridModel(DataWidget& dw, QObject* parent) : QAbstractTableModel(parent), dw_(dw) {}

    // Takes up the DataWidget's present size. Returns whether the columns are other ones than before.
    bool refresh();

    // 0 for a subtotal.
    int row_at(const QModelIndex& index) const;
    std::size_t column_at(const QModelIndex& index) const { return columns_[static_cast<std::size_t>(index.column())]; }
    // Not valid for a cell that is not drawn.
    QModelIndex index_of(int row, std::size_t column) const;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : lines_; }
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // The number of subtotals that stand above this line.
    int subtotals_above(int line) const;
    const Subtotal* subtotal_at(int line) const;

    DataWidget& dw_;
    std::vector<std::size_t> columns_;
    int lines_ = 0;
};

}  // namespace stockbook::qt
