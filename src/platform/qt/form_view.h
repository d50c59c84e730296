#pragma once

#include <map>

#include "platform/qt/cell_editor.h"

namespace stockbook::qt {

// A DataWidget's current row as labelled fields.
class FormView final : public QWidget, public ControlView {
public:
    FormView(DataWidget& dw, Stage& stage);

    QWidget* widget() override { return this; }
    QWidget* key_target() override;
    void refresh() override;

    // Null for a column that is not drawn.
    CellEditor* editor(std::size_t column) const;

private:
    DataWidget& dw_;
    std::map<std::size_t, CellEditor*> editors_;
};

}  // namespace stockbook::qt
