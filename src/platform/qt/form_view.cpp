#include "platform/qt/form_view.h"

#include <QGridLayout>
#include <QLabel>

#include "platform/qt/to_qt.h"

namespace stockbook::qt {

FormView::FormView(DataWidget& dw, Stage& stage) : dw_(dw) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins({});

    const int per_line = dw.definition().fields_per_line;
    const int character = fontMetrics().horizontalAdvance('0');
    int place = 0;
    for (const std::size_t index : dw.shown_columns()) {
        const Column& column = dw.definition().columns[index];
        const int line = place / per_line;
        const int label_column = place % per_line * 2;
        auto* editor = new CellEditor(dw, stage, this);
        editor->setMinimumWidth((column.width + 4) * character);
        editor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        editor->setAccessibleName(to_qt(column.label));
        if (!column.label.empty()) {
            auto* label = new QLabel(to_qt(column.label + "："));
            label->setIndent(label_column > 0 ? character * 2 : 0);
            grid->addWidget(label, line, label_column, Qt::AlignRight);
        }
        grid->addWidget(editor, line, label_column + 1);
        grid->setColumnStretch(label_column + 1, 1);
        editors_[index] = editor;
        ++place;
    }
}

CellEditor* FormView::editor(std::size_t column) const {
    const auto found = editors_.find(column);
    return found == editors_.end() ? nullptr : found->second;
}

QWidget* FormView::key_target() {
    CellEditor* current = editor(dw_.getcolumn());
    return current ? current : editors_.begin()->second;
}

void FormView::refresh() {
    for (const auto& [column, editor] : editors_) editor->show_column(column);
}

}  // namespace stockbook::qt
