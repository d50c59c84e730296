/*
 * Draws a DataWidget as a table with a line of totals, or as preview pages while it has a preview.
 * Mouse and keys change nothing here directly: Table turns them into gestures and runs them
 * through the Stage. `refresh` then brings the model up to date, scrolls to the current cell, lays
 * the one CellEditor over it and repaints the cells whose look changed. CellPainter and that
 * comparison share `look_of`, so they agree on what a cell looks like.
 */
#include "platform/qt/grid_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include "platform/qt/to_qt.h"

namespace stockbook::qt {
namespace {

using gesture::Selecting;

bool has_button(const DataWidget& dw, std::size_t column) {
    return dw.definition().columns[column].has_button && dw.is_editable(column);
}

// A square at the cell's right end, one pixel in from the edges. In a cell 100 wide and 20 high it
// is 18 pixels each way, from x 81 to 98.
QRect button_in(const QRect& cell) {
    return {cell.right() - cell.height() + 2, cell.top() + 1, cell.height() - 2, cell.height() - 2};
}

// The part of a cell that the viewport shows. A grid scrolls sideways by the pixel, so the column at either edge may
// be cut, and its text must stand in what is left of it: a code at the start, or a figure at the end, would be out of
// sight, and the cell would look empty.
QRect in_sight(const QRect& cell, const QWidget& viewport) {
    return cell.intersected(viewport.rect());
}

Selecting selecting_with(Qt::KeyboardModifiers keys) {
    // Shift wins when both keys are down.
    if (keys.testFlag(Qt::ShiftModifier)) return Selecting::extend;
    return keys.testFlag(Qt::ControlModifier) ? Selecting::toggle : Selecting::only;
}

QColor blend(const QColor& base, const QColor& tint, float share) {
    const auto mix = [share](float a, float b) { return a + (b - a) * share; };
    return QColor::fromRgbF(mix(base.redF(), tint.redF()), mix(base.greenF(), tint.greenF()),
                            mix(base.blueF(), tint.blueF()));
}

// Grey says "not for typing", so it is used only where some cells are.
QColor background(const DataWidget& dw, const QPalette& palette, int row, std::size_t column) {
    // A subtotal has row 0 and so gets the window's colour, in an editable column too.
    const bool white = row > 0 && (dw.settings.readonly || dw.is_editable(column));
    const QColor plain = (white ? palette.base() : palette.window()).color();
    return row == dw.getrow() ? blend(plain, palette.highlight().color(), 0.14F) : plain;
}

}  // namespace

// `repaint_changes` compares these looks to find what to paint again. Anything new that the
// painter draws from the DataWidget must be added here, or a change in it would stay unseen until
// something else repainted the cell.
CellLook look_of(const DataWidget& dw, const GridModel& model, const QModelIndex& index, const QPalette& palette) {
    const int row = model.row_at(index);
    const std::size_t column = model.column_at(index);
    // A subtotal's row 0 is no row of the DataWidget, so `has_row` is asked before the selection
    // is.
    const bool selected = dw.has_row(row) && dw.isselected(row);
    return {
        .text = index.data().toString(),
        .fill = selected ? palette.highlight().color() : background(dw, palette, row, column),
        .selected = selected,
        .button = has_button(dw, column),
        .framed = dw.window().focus() == &dw && row == dw.getrow() && column == dw.getcolumn(),
    };
}

namespace {

// Paints cells itself: through the style, a screenful takes most of a frame.
class CellPainter final : public QAbstractItemDelegate {
public:
    CellPainter(DataWidget& dw, const GridModel& model, const QWidget& viewport, QObject* parent)
        : QAbstractItemDelegate(parent), dw_(dw), model_(model), viewport_(viewport) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const CellLook look = look_of(dw_, model_, index, option.palette);
        // The fill covers the whole cell, the strip around the button included; button, text and
        // frame go on top of it, in that order.
        painter->fillRect(option.rect, look.fill);

        const QRect cell = beside_button(option, look.button);
        if (look.button) paint_button(*painter, option);
        if (!look.text.isEmpty()) {
            const QRect room = text_room(option, look.button);
            const std::size_t column = model_.column_at(index);
            const Qt::Alignment side = dw_.definition().columns[column].is_number() ? Qt::AlignRight : Qt::AlignLeft;
            painter->setPen((look.selected ? option.palette.highlightedText() : option.palette.text()).color());
            painter->drawText(room, static_cast<int>(side | Qt::AlignVCenter) | Qt::TextSingleLine,
                              option.fontMetrics.elidedText(look.text, Qt::ElideRight, room.width()));
        }
        if (look.framed) {
            painter->setPen(option.palette.highlight().color().darker());
            // A one-pixel pen draws the right and bottom lines just outside the rectangle, so it
            // is made a pixel smaller to keep the frame within the cell.
            painter->drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The text needs the same margin on both sides that `text_room` takes away, and has one
        // pixel to spare.
        return option.fontMetrics.size(Qt::TextSingleLine, index.data().toString()) + QSize(2 * margin(option) + 1, 0);
    }

    // A cell too narrow for its text shows it whole in a tool tip; a cell that shows it whole shows none.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip) return QAbstractItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data().toString();
        // Measured exactly as `paint` does, so that the tip appears just when the painted text is
        // shortened, be it by a narrow column, the button or the viewport's edge.
        const int room = text_room(option, has_button(dw_, model_.column_at(index))).width();
        if (option.fontMetrics.elidedText(text, Qt::ElideRight, room) == text) {
            QToolTip::hideText();
        } else {
            // Given the cell's rectangle, Qt hides the tip when the mouse leaves the cell.
            QToolTip::showText(event->globalPos(), plain_tip(text), view->viewport(), option.rect);
        }
        return true;
    }

private:
    static int margin(const QStyleOptionViewItem& option) { return option.fontMetrics.height() / 5; }

    static QRect beside_button(const QStyleOptionViewItem& option, bool button) {
        QRect cell = option.rect;
        if (button) cell.setRight(button_in(option.rect).left() - 1);
        return cell;
    }

    QRect text_room(const QStyleOptionViewItem& option, bool button) const {
        return in_sight(beside_button(option, button), viewport_).adjusted(margin(option), 0, -margin(option), 0);
    }

    static void paint_button(QPainter& painter, const QStyleOptionViewItem& option) {
        QStyleOptionButton button;
        // This copies the table's own rectangle and state, the focus among them, so both are set
        // again below. Otherwise each button would be drawn as focused whenever the table is.
        button.initFrom(option.widget);
        button.rect = button_in(option.rect);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.text = "…";
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, &painter);
    }

    DataWidget& dw_;
    const GridModel& model_;
    const QWidget& viewport_;
};

}  // namespace

// The editor is a child of the viewport, so that it is clipped with the cells and `visualRect` can
// be used for its place without conversion.
Table::Table(DataWidget& dw, Stage& stage)
    : dw_(dw), stage_(stage), model_(new GridModel(dw, this)), editor_(new CellEditor(dw, stage, viewport())) {
    setModel(model_);
    setItemDelegate(new CellPainter(dw, *model_, *viewport(), this));
    // A click must not take the focus by itself; the gesture that it becomes decides where the
    // focus goes. Qt's own editing, selection and Tab movement are off for the same reason: the
    // DataWidget keeps all of these.
    setFocusPolicy(Qt::TabFocus);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(NoSelection);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setAutoScroll(false);
    setWordWrap(false);
    setHorizontalScrollMode(ScrollPerPixel);
    editor_->hide();
    // While a cell is edited the keys go to the editor, and through this it can offer them to the
    // table, so that Up and Down still change rows.
    editor_->key_filter = [this](const QKeyEvent& key) { return move_by_key(key); };

    QHeaderView* rows = verticalHeader();
    rows->setVisible(dw.settings.ib_haveserialno);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every line is one and a half times the font's height: 24 pixels for a font of 16.
    rows->setDefaultSectionSize(fontMetrics().height() * 3 / 2);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setMinimumWidth(fontMetrics().height() * 2);
    for (QHeaderView* header : {rows, horizontalHeader()}) header->setHighlightSections(false);
    // A small window squeezes the grid, which then scrolls, but never below a few lines.
    constexpr int least_lines = 3;
    setMinimumHeight(horizontalHeader()->sizeHint().height() + rows->defaultSectionSize() * least_lines +
                     horizontalScrollBar()->sizeHint().height() + 2 * frameWidth());
    connect(rows, &QHeaderView::sectionClicked, this, [this](int line) { go_to(line + 1, dw_.getcolumn()); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this] { stage_.perform([this] { gesture::focus(dw_); }); });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this] {
        if (dw_.settings.ib_rowselect) stage_.perform([this] { gesture::double_click(dw_); });
    });
    // The signal also comes when the program sets a width. Only a change made with the mouse on
    // the header and a button down counts as the user's, and from then on `resizeEvent` leaves the
    // widths alone.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (horizontalHeader()->underMouse() && QApplication::mouseButtons()) sized_by_hand_ = true;
        place_editor();
    });
}

// The order matters: the model must know the present lines and columns before a cell can be looked
// up, and `shown_cell_` must be set before `is_editing` and `place_editor`, which read it.
void Table::refresh() {
    if (model_->refresh()) size_columns();
    const QModelIndex cell = model_->index_of(dw_.getrow(), dw_.getcolumn());
    const bool has_focus = dw_.window().focus() == &dw_;
    // Scrolling only when the cell changes or the focus arrives lets the user scroll away from the
    // current cell without each refresh jumping back to it.
    if (cell != shown_cell_ || (has_focus && !had_focus_)) {
        // The scroll bars must know of new rows before we can scroll to one.
        updateGeometries();
        scrollTo(cell);
    }
    shown_cell_ = cell;
    had_focus_ = has_focus;

    editor_->show_column(dw_.getcolumn());
    place_editor();
    // Hiding the widget that has the focus would pass the focus on, as if by Tab.
    if (!is_editing() && window()->focusWidget() == editor_) setFocus();
    editor_->setVisible(is_editing());
    repaint_changes();
}

// Most gestures change a line or two, and painting the whole screenful again would cost most of a frame.
void Table::repaint_changes() {
    const int top = rowAt(0);
    const int bottom = rowAt(viewport()->height() - 1);
    const int left = columnAt(0);
    const int right = columnAt(viewport()->width() - 1);
    const QRect part(QPoint(left, top), QPoint(right < 0 ? model_->columnCount() - 1 : right,
                                               bottom < 0 ? model_->rowCount() - 1 : bottom));
    std::vector<CellLook> looks;
    // An empty table has no cell at its corner, and its list of looks stays empty.
    if (top >= 0 && left >= 0) {
        looks.reserve(static_cast<std::size_t>(part.width()) * static_cast<std::size_t>(part.height()));
        for (int line = part.top(); line <= part.bottom(); ++line) {
            for (int place = part.left(); place <= part.right(); ++place) {
                looks.push_back(look_of(dw_, *model_, model_->index(line, place), palette()));
            }
        }
    }
    // Looks can be compared one by one only if both lists cover the same cells. After a scroll or
    // a change of size they do not, and everything shown is painted.
    if (part != shown_part_ || looks.size() != shown_looks_.size()) {
        viewport()->update();
    } else {
        for (std::size_t at = 0; at < looks.size(); ++at) {
            if (looks[at] == shown_looks_[at]) continue;
            const int width = part.width();
            const auto offset = static_cast<int>(at);
            // The looks are stored line by line: with 4 columns, number 9 is 2 lines down and 1
            // column across from the part's corner.
            viewport()->update(visualRect(model_->index(part.top() + offset / width, part.left() + offset % width)));
        }
    }
    shown_looks_ = std::move(looks);
    shown_part_ = part;
}

bool Table::is_editing() const {
    // `shown_cell_` is invalid when the current column is not drawn or there is no current row,
    // and then there is no place for an editor.
    return dw_.window().focus() == &dw_ && shown_cell_.isValid() && dw_.is_editable(dw_.getcolumn());
}

QWidget* Table::key_target() {
    return is_editing() ? static_cast<QWidget*>(editor_) : this;
}

QRect Table::button_rect(const QModelIndex& index) const {
    // Without a button the rectangle is empty: it contains no point and is not valid, which the
    // callers use as their test.
    return has_button(dw_, model_->column_at(index)) ? button_in(visualRect(index)) : QRect();
}

void Table::place_editor() {
    // Qt can get here by way of `updateGeometries` after the model has lost lines but before
    // `refresh` has stored the new cell, so the old one may no longer exist.
    if (!is_editing() || !model_->hasIndex(shown_cell_.row(), shown_cell_.column())) return;
    QRect place = visualRect(shown_cell_);
    // The button stays uncovered, so that clicks on it reach the table.
    if (const QRect button = button_rect(shown_cell_); button.isValid()) place.setRight(button.left() - 1);
    // Wholly out of sight, it keeps the cell's size, for what is typed still goes there.
    const QRect seen = in_sight(place, *viewport());
    editor_->setGeometry(seen.isEmpty() ? place : seen);
}

// Each column gets the width that it asks for, and its share of any room to spare.
void Table::size_columns() {
    std::vector<int> widths;
    int total = 0;
    for (const std::size_t index : dw_.shown_columns()) {
        const Column& column = dw_.definition().columns[index];
        const int content = column.width * fontMetrics().horizontalAdvance('0');
        const int label = fontMetrics().horizontalAdvance(to_qt(column.label));
        // The wider of contents and label decides, with two thirds of the font's height for
        // margins.
        total += widths.emplace_back(std::max(content, label) + fontMetrics().height() * 2 / 3);
    }
    // Being a little narrow is better than a scroll bar.
    const int room = viewport()->width() >= total * 94 / 100 ? viewport()->width() : total;
    // The division rounds down, so the columns together never exceed the room. With no columns the
    // loop does not run, and a total of 0 is not divided by.
    for (int place = 0; const int width : widths) setColumnWidth(place++, width * room / total);
}

void Table::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (!sized_by_hand_) size_columns();
}

void Table::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The pixels that a scroll moves would keep the text of a cut column where it stood in the column.
    if (dx != 0) viewport()->update();
    // The scroll has changed how much of the cell is in sight, so the editor is cut to fit again.
    place_editor();
}

void Table::updateGeometries() {
    QTableView::updateGeometries();
    place_editor();
}

void Table::go_to(int row, std::size_t column, Selecting selecting) {
    stage_.perform([&] { gesture::click(dw_, row, column, selecting); });
}

void Table::mousePressEvent(QMouseEvent* event) {
    // The event is not passed on to QTableView, whose own current cell and selection are not used.
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) return stage_.perform([this] { gesture::focus(dw_); });
    const int row = model_->row_at(index);
    const std::size_t column = model_->column_at(index);
    if (button_rect(index).contains(event->pos())) {
        stage_.perform([&] { gesture::click_cell_button(dw_, row, column); });
    } else {
        go_to(row, column, selecting_with(event->modifiers()));
    }
}

void Table::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Beside the cells it means something only in a list to choose from.
    const QModelIndex index = indexAt(event->pos());
    // The first press has already had its chance to move the cursor. If it did not come to this
    // cell, the double click does nothing, rather than act on another cell than the one under the
    // mouse.
    if (index.isValid() ? index == shown_cell_ : dw_.settings.ib_rowselect) {
        stage_.perform([this] { gesture::double_click(dw_); });
    }
}

void Table::contextMenuEvent(QContextMenuEvent* /*event*/) {
    stage_.perform([this] { gesture::add_row(dw_); });
}

void Table::keyPressEvent(QKeyEvent* event) {
    // Keys that change the row come first, then those of `handle_key`; only what both leave is
    // looked at below.
    if (move_by_key(*event) || handle_key(dw_, stage_, *event)) return;
    const int sideways = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Beyond the first or last column the sibling is invalid, and the key is left to the parent
    // widget.
    const QModelIndex beside = shown_cell_.siblingAtColumn(shown_cell_.column() + sideways);
    if (sideways != 0 && beside.isValid()) {
        // Moving sideways leaves the selected rows as they are.
        go_to(dw_.getrow(), model_->column_at(beside), Selecting::nothing);
    } else if (event->key() == Qt::Key_Space) {
        go_to(dw_.getrow(), dw_.getcolumn(), Selecting::toggle);
    } else {
        event->ignore();
    }
}

// With Ctrl the cursor moves and the selection stays, so that Space can pick rows that are not neighbours.
bool Table::move_by_key(const QKeyEvent& key) {
    const bool control = key.modifiers().testFlag(Qt::ControlModifier);
    // As many whole lines as fit: 310 pixels at 24 a line make a page of 12. It is at least 1, so
    // that the key still moves in a very low window.
    const int page = std::max(1, viewport()->height() / verticalHeader()->defaultSectionSize());
    int step = 0;
    switch (key.key()) {
        case Qt::Key_Up: step = -1; break;
        case Qt::Key_Down: step = 1; break;
        case Qt::Key_PageUp: step = -page; break;
        case Qt::Key_PageDown: step = page; break;
        // While a cell is edited, plain Home and End give no step and so stay with the editor, to
        // move within its text; with Ctrl they go to the first and last row.
        case Qt::Key_Home: step = control || !is_editing() ? -dw_.rowcount() : 0; break;
        case Qt::Key_End: step = control || !is_editing() ? dw_.rowcount() : 0; break;
        default: break;
    }
    // Without rows the bounds of the clamp below would be the wrong way round, which `std::clamp`
    // does not allow.
    if (step == 0 || dw_.rowcount() == 0) return false;
    // A step may overshoot: from row 3, a page of 12 up gives -9, which becomes row 1.
    go_to(std::clamp(dw_.getrow() + step, 1, dw_.rowcount()), dw_.getcolumn(),
          control ? Selecting::nothing : selecting_with(key.modifiers()));
    return true;
}

GridView::GridView(DataWidget& dw, Stage& stage)
    : dw_(dw), stage_(stage), table_(new Table(dw, stage)), totals_(new QLabel), preview_(new PreviewView) {
    totals_->setAlignment(Qt::AlignRight);
    totals_->setTextFormat(Qt::PlainText);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins({});
    // Table and preview have the same stretch, and `refresh` shows only one of them at a time, so
    // that one fills the space above the totals.
    stack->addWidget(table_, 1);
    stack->addWidget(preview_, 1);
    stack->addWidget(totals_);
    preview_->hide();
}

void GridView::refresh() {
    const bool previewing = dw_.preview != nullptr;
    if (previewing) preview_->show_pages(dw_.preview, stage_.page_layout(), dw_.preview_rulers);
    // This is true just when table and preview are about to change places. The focus is taken here
    // first, because hiding the widget that holds it would pass it on to another. `isHidden` tells
    // what was asked for, even before the window is shown, when `isVisible` would be false.
    if (previewing == preview_->isHidden() && isAncestorOf(window()->focusWidget())) setFocus();
    preview_->setVisible(previewing);
    table_->setVisible(!previewing);
    totals_->setVisible(!previewing);
    // The table is kept up to date behind a preview too, so that it is ready when the preview
    // ends.
    table_->refresh();

    std::string totals = "共 " + std::to_string(dw_.rowcount()) + " 行";
    for (const Column& column : dw_.definition().columns) {
        // A sum is read as a column of row 1, so a list without rows shows none, only its count of
        // 0.
        if (column.sum_of.empty() || dw_.rowcount() == 0) continue;
        totals += "　　" + column.label + "：" + column.display_text(dw_.get(1, column.name));
    }
    totals_->setText(to_qt(totals));
}

}  // namespace stockbook::qt
