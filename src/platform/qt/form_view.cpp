/*
 * Lays out an editor, with its label if it has one, for each shown column, and changes the number
 * of fields to a line as the width changes. The constructor tries every arrangement up to the
 * definition's limit and notes the least width of each in `least_widths_`. `resizeEvent` then
 * picks from those widths and calls `arrange` only when the number differs. The editors stay the
 * same throughout; `refresh` tells each which column to show.
 */
#include "platform/qt/form_view.h"

#include <QGridLayout>
#include <QLabel>

#include "platform/qt/to_qt.h"

namespace stockbook::qt {

FormView::FormView(DataWidget& dw, Stage& stage) : dw_(dw), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins({});
    const int character = fontMetrics().horizontalAdvance('0');
    for (const std::size_t index : dw.shown_columns()) {
        const Column& column = dw.definition().columns[index];
        auto* editor = new CellEditor(dw, stage, this);
        editor->setMinimumWidth((column.width + 4) * character);
        // The editor's own preferred width is ignored, so the minimum width above and the column
        // stretch decide.
        editor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        editor->setAccessibleName(to_qt(column.label));
        QLabel* label = column.label.empty() ? nullptr : new QLabel(to_qt(column.label + "："), this);
        if (label) label->setTextFormat(Qt::PlainText);
        fields_.push_back({label, editor});
        editors_[index] = editor;
    }
    // At least one arrangement is always measured, which `minimumSizeHint` relies on when it reads
    // the first width.
    const int per_line = std::max(1, dw.definition().fields_per_line);
    for (int fields = 1; fields <= per_line; ++fields) {
        arrange(fields);
        least_widths_.push_back(grid_->minimumSize().width());
    }
    // The loop ends with the fullest arrangement in place, so this is the width at which no field
    // has to move down.
    widest_ = grid_->sizeHint().width();
}

// Fields go left to right and then down, in columns whose labels and editors line up.
void FormView::arrange(int per_line) {
    const int character = fontMetrics().horizontalAdvance('0');
    for (const Field& field : fields_) {
        if (field.label) grid_->removeWidget(field.label);
        grid_->removeWidget(field.editor);
    }
    // A grid layout keeps its columns when they empty, and a stretch left from a wider arrangement
    // would still take up room.
    for (int column = 0; column < grid_->columnCount(); ++column) grid_->setColumnStretch(column, 0);
    for (int place = 0; const Field& field : fields_) {
        const int line = place / per_line;
        const int label_column = place % per_line * 2;
        if (field.label) {
            field.label->setIndent(label_column > 0 ? character * 2 : 0);
            grid_->addWidget(field.label, line, label_column, Qt::AlignRight);
        }
        grid_->addWidget(field.editor, line, label_column + 1);
        grid_->setColumnStretch(label_column + 1, 1);
        ++place;
    }
    per_line_ = per_line;
}

// A narrow window has fewer fields to a line, and more lines.
void FormView::resizeEvent(QResizeEvent* event) {
    // Entry n is the least width of n + 1 fields. With widths 200, 410 and 620, a form 500 wide
    // gets two; one narrower than 200 still gets one.
    int fitting = 1;
    while (fitting < std::ssize(least_widths_) && least_widths_[static_cast<std::size_t>(fitting)] <= width()) {
        ++fitting;
    }
    if (fitting != per_line_) {
        arrange(fitting);
        updateGeometry();
    }
    QWidget::resizeEvent(event);
}

QSize FormView::minimumSizeHint() const {
    // The width is that of one field to a line, whatever the present arrangement, or the window
    // could never be made narrow enough to rearrange the fields.
    return {least_widths_.front(), grid_->minimumSize().height()};
}

QSize FormView::sizeHint() const {
    return {widest_, grid_->sizeHint().height()};
}

CellEditor* FormView::editor(std::size_t column) const {
    const auto found = editors_.find(column);
    return found == editors_.end() ? nullptr : found->second;
}

QWidget* FormView::key_target() {
    CellEditor* current = editor(dw_.getcolumn());
    // The current column may be one that is not drawn; the keys then go to the shown column with
    // the lowest index.
    return current ? current : editors_.begin()->second;
}

void FormView::refresh() {
    for (const auto& [column, editor] : editors_) editor->show_column(column);
}

}  // namespace stockbook::qt
