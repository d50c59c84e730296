#pragma once

#include <QLineEdit>

#include "platform/data_widget.h"
#include "platform/qt/control_view.h"

namespace stockbook::qt {

// The keys that work alike in forms and grids. False for any other.
bool handle_key(DataWidget& dw, Stage& stage, const QKeyEvent& key);

// A cell of a DataWidget's current row, with a drop-down where the column has codes or holds a date.
class CellEditor final : public QLineEdit {
public:
    CellEditor(DataWidget& dw, Stage& stage, QWidget* parent);

    void show_column(std::size_t column);
    // Sees each key first, and returns whether it has used it.
    std::function<bool(const QKeyEvent&)> key_filter;

private:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    const Column& column() const { return dw_.definition().columns[column_]; }
    bool is_current() const;
    bool make_current();
    void drop_down();
    std::optional<std::string> choose_code();
    std::optional<std::string> choose_date();

    DataWidget& dw_;
    Stage& stage_;
    std::size_t column_ = 0;
    QAction* drop_down_;
    // Set on the figures of a form.
    QValidator* figures_only_ = nullptr;
    // The row in which it was last the current cell, or 0.
    int entered_row_ = 0;
    // An input method shows what it is composing here, and has not committed it yet.
    bool composing_ = false;
};

}  // namespace stockbook::qt
