#pragma once

#include <QGridLayout>
#include <QLabel>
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

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    struct Field {
        QLabel* label;
        CellEditor* editor;
    };

    void arrange(int per_line);
    void resizeEvent(QResizeEvent* event) override;

    DataWidget& dw_;
    QGridLayout* grid_;
    std::vector<Field> fields_;
    std::map<std::size_t, CellEditor*> editors_;
    int per_line_ = 1;
    // Of one field to a line, two, and so on.
    std::vector<int> least_widths_;
    int widest_ = 0;
};

}  // namespace stockbook::qt
