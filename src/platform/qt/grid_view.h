#pragma once

#include <QLabel>
#include <QTableView>

#include "platform/gestures.h"
#include "platform/qt/cell_editor.h"
#include "platform/qt/grid_model.h"
#include "platform/qt/pages.h"

namespace stockbook::qt {

// What a cell shows, so that a refresh can repaint only the cells whose look has changed.
struct CellLook {
    QString text;
    QColor fill;
    bool selected = false;
    bool button = false;
    bool framed = false;

    bool operator==(const CellLook&) const = default;
};

CellLook look_of(const DataWidget& dw, const GridModel& model, const QModelIndex& index, const QPalette& palette);

// The rows of a DataWidget. One editor lies over the current cell at all times, so that an input method has somewhere
// to compose before the first key.
class Table final : public QTableView {
public:
    Table(DataWidget& dw, Stage& stage);

    void refresh();
    QWidget* key_target();
    const GridModel& grid() const { return *model_; }
    QRect button_rect(const QModelIndex& index) const;

private:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* /*event*/) override {}
    void mouseReleaseEvent(QMouseEvent* /*event*/) override {}
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

    bool move_by_key(const QKeyEvent& key);
    void go_to(int row, std::size_t column, gesture::Selecting selecting = gesture::Selecting::only);
    bool is_editing() const;
    void place_editor();
    void size_columns();
    void repaint_changes();

    DataWidget& dw_;
    Stage& stage_;
    GridModel* model_;
    CellEditor* editor_;
    QModelIndex shown_cell_;
    bool had_focus_ = false;
    // The cells on screen as they were last painted, line by line from the top one, with where they stood.
    std::vector<CellLook> shown_looks_;
    QRect shown_part_;
    // The widths are the clerk's own once she has dragged one.
    bool sized_by_hand_ = false;
};

// A grid with its totals under it, or the pages that it shows in their place.
class GridView final : public QWidget, public ControlView {
public:
    GridView(DataWidget& dw, Stage& stage);

    QWidget* widget() override { return this; }
    QWidget* key_target() override { return dw_.preview ? preview_ : table_->key_target(); }
    void refresh() override;

    Table& table() { return *table_; }

private:
    DataWidget& dw_;
    Stage& stage_;
    Table* table_;
    QLabel* totals_;
    PreviewView* preview_;
};

}  // namespace stockbook::qt
