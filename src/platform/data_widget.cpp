/*
 * Lets a user edit the rows of a DataStore cell by cell, and turns the shown columns into a
 * printable table. Typed text waits in `typed_` until `accepttext` parses it and hands the value
 * to `commit`, which asks `itemchanged` for a verdict before the value is settled. While the
 * handler runs, `edit_` holds the value, so a nested `accepttext` writes it to the cell early, and
 * `cell_written` notes whether the handler then put something else there. A load or a change of
 * row drops text that was not yet committed.
 */
#include "platform/data_widget.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/desktop.h"

namespace stockbook {

DataWidget::DataWidget(Window& window, std::string_view name, Transaction& transaction, Definition definition,
                       Settings its_settings)
    : Control(window, name), DataStore(transaction, std::move(definition)), settings(its_settings) {
    const auto& columns = this->definition().columns;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (columns[column].width > 0) shown_.push_back(column);
    }
    to_first_editable_column();
}

bool DataWidget::retrieve(Arguments arguments, std::string_view condition) {
    return retrieve_by([&] { load(arguments, condition); });
}

bool DataWidget::retrieve_by(const std::function<void()>& load_rows) {
    // Emptied before the load, so that a failure leaves no old rows, subtotals or typed text
    // behind. An exception other than DatabaseError passes on to the caller.
    typed_.reset();
    subtotals.clear();
    reset();
    try {
        load_rows();
        return true;
    } catch (const DatabaseError& error) {
        window().desktop().status(std::string("读取数据失败：") + error.what());
        return false;
    }
}

void DataWidget::show_columns(const std::vector<std::string>& names) {
    shown_.clear();
    for (const std::string& name : names) shown_.push_back(definition().column_index(name));
    to_first_editable_column();
}

void DataWidget::set_values(std::string_view column, CodeTable codes) {
    column_to_change(column).codes = std::make_shared<CodeTable>(std::move(codes));
}

void DataWidget::to_first_editable_column() {
    assert(!shown_.empty() && "a widget shows at least one column");
    const auto editable = std::ranges::find_if(shown_, [this](std::size_t column) { return is_editable(column); });
    // With nothing editable, the first shown column becomes current, so `column_` still names a
    // column that is drawn.
    column_ = editable == shown_.end() ? shown_.front() : *editable;
}

void DataWidget::type(std::string text) {
    assert(getrow() > 0 && is_editable(column_) && "typing goes into an editable cell of a row");
    typed_ = std::move(text);
    if (editchanged) editchanged(*typed_);
}

bool DataWidget::accepttext() {
    if (edit_) {
        if (!edit_->in_cell) {
            set(edit_->row, edit_->column, edit_->value);
            // The write just made is itself a write to the edited cell, which `cell_written` marks
            // as overwritten. The flag is cleared here so that only a later write by the handler
            // counts.
            edit_->in_cell = true;
            edit_->overwritten = false;
        }
        return true;
    }
    if (!typed_) return true;

    const Column& column = definition().columns[column_];
    auto value = column.parse(*typed_);
    // A dialog's form stands beside the buttons that would take it, far from the status line at the foot.
    if (!value && definition().is_form() && window().look().modal) {
        window().desktop().notice(column.complaint(*typed_));
    } else if (!value) {
        window().desktop().status(column.complaint(*typed_));
    }
    std::optional<std::string> typed = std::exchange(typed_, std::nullopt);
    bool interrupted = false;
    // Text that does not parse counts as refused without `itemchanged` being asked, because
    // `commit` runs only when there is a value.
    last_edit_refused_ = !value || !commit(*std::move(value), interrupted);
    if (interrupted) typed_ = std::move(typed);
    return !last_edit_refused_;
}

bool DataWidget::commit(Value value, bool& interrupted) {
    // Row, old value and status are taken before the handler runs, since it may move the current
    // row or write to the cell.
    const int typed_row = getrow();
    const Value before = get(typed_row, column_);
    const bool was_unchanged = getitemstatus(typed_row) == RowStatus::unchanged;

    edit_ = Edit{typed_row, column_, std::move(value)};
    // Stays at reject when the handler is interrupted, so the value is not written and
    // `accepttext` can put the text back.
    Verdict verdict = Verdict::reject;
    window().desktop().guarded([&] {
        try {
            verdict = itemchanged ? itemchanged(row(typed_row), definition().columns[column_].name, edit_->value)
                                  : Verdict::accept;
        } catch (const Interrupted&) {
            interrupted = true;
        }
    });
    const Edit edit = *std::exchange(edit_, std::nullopt);

    // Say the cell held 5 and 8 was typed. Accepting writes 8. Rejecting leaves 5, or puts it back
    // if a nested `accepttext` had already stored 8; but if the handler then wrote 6 itself, 6
    // stays.
    if (verdict == Verdict::accept) {
        set(edit.row, edit.column, edit.value);
    } else if (edit.in_cell && !edit.overwritten) {
        set(edit.row, edit.column, before);
        // Putting the old value back is one more write, so a row that was unchanged before the
        // typing is reverted too.
        if (was_unchanged) revert_row(edit.row);
    }
    return verdict == Verdict::accept;
}

void DataWidget::cell_written(int row, std::size_t column) {
    ++writes_;
    if (!edit_ || edit_->row != row || edit_->column != column) return;
    edit_->overwritten = true;
    typed_.reset();
}

void DataWidget::current_row_changed() {
    typed_.reset();
    if (rowfocuschanged) rowfocuschanged(getrow());
}

Printout DataWidget::printout(std::string title) {
    const auto& columns = definition().columns;
    Printout printout{.title = std::move(title)};
    for (const std::size_t index : shown_) {
        const Column& column = columns[index];
        // A column that nothing fills is there to be written in by hand, and keeps its room.
        const bool left_blank = column.source.empty() && !column.computed;
        printout.headings.push_back({column.label, column.is_number(), left_blank ? column.width : 0});
    }

    const auto add_line = [&](bool is_total, const auto& text_of) {
        auto& line = printout.lines.emplace_back(Printout::Line{.is_total = is_total});
        for (const std::size_t column : shown_) line.cells.push_back(text_of(column));
    };
    // Moves forward only, in step with the rows, so subtotals must be sorted by `after_row`. With
    // 2, 2 and 5, two total lines follow row 2 and one follows row 5; an entry that matches no row
    // would hold back all those behind it.
    auto subtotal = subtotals.begin();
    for (int row = 1; row <= rowcount(); ++row) {
        add_line(false, [&](std::size_t column) { return columns[column].display_text(get(row, column)); });
        for (; subtotal != subtotals.end() && subtotal->after_row == row; ++subtotal) {
            add_line(true, [&](std::size_t column) { return subtotal_text(*subtotal, column); });
        }
    }
    return printout;
}

std::string DataWidget::subtotal_text(const Subtotal& subtotal, std::size_t column) const {
    if (const auto sum = subtotal.sums.find(column); sum != subtotal.sums.end()) {
        return definition().columns[column].display_text(sum->second);
    }
    // The label goes into the first shown column without a sum. With columns 2, 0, 3 shown and a
    // sum for 2, it stands in column 0; if every shown column has a sum, it is left out.
    const auto first_free =
        std::ranges::find_if(shown_, [&](std::size_t each) { return !subtotal.sums.contains(each); });
    return first_free != shown_.end() && *first_free == column ? subtotal.label : "";
}

}  // namespace stockbook
