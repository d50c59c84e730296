#include "platform/gestures.h"

#include <algorithm>

#include "platform/desktop.h"

namespace stockbook::gesture {
namespace {

// Any gesture but a press.
void act(Window& window, const std::function<void()>& action) {
    window.desktop().dispatch(window, [&] {
        window.acted();
        action();
    });
}

void act_in(DataWidget& dw, const std::function<void()>& action) {
    act(dw.window(), [&] {
        if (dw.window().move_focus(dw) && dw.accepttext()) action();
    });
}

// Shift extends the selection from its anchor, and where nothing is selected yet, from the row where the cursor stood.
void select(DataWidget& dw, int from, int row, Selecting selecting) {
    if (!dw.settings.ib_mutiselected) selecting = Selecting::only;
    if (selecting != Selecting::extend) {
        dw.selection_anchor = row;
    } else if (!dw.has_row(dw.selection_anchor) || dw.selected_rows().empty()) {
        dw.selection_anchor = dw.has_row(from) ? from : row;
    }
    if (selecting == Selecting::toggle) return dw.selectrow(row, !dw.isselected(row));
    const auto [first, last] = std::minmax(row, dw.selection_anchor);
    for (int each = 1; each <= dw.rowcount(); ++each) dw.selectrow(each, each >= first && each <= last);
}

// From the cell at `row` and the current column. False when there is no editable cell that way.
bool to_next_editable_cell(DataWidget& dw, int row, Direction direction) {
    std::vector<std::size_t> columns = dw.shown_columns();
    if (direction == Direction::backward) std::ranges::reverse(columns);
    const auto editable = [&dw](std::size_t column) { return dw.is_editable(column); };

    auto next = std::ranges::find(columns, dw.getcolumn());
    if (next != columns.end()) next = std::find_if(next + 1, columns.end(), editable);
    if (next == columns.end() && !dw.definition().is_form()) {
        next = std::ranges::find_if(columns, editable);
        row += direction == Direction::forward ? 1 : -1;
    }
    if (next == columns.end() || !dw.has_row(row)) return false;
    dw.setrow(row);
    dw.setcolumn(*next);
    return true;
}

// Commits and moves on inside the DataWidget or by its `ue_todetail`. False when it is for the window to go on.
bool move_on(DataWidget& dw, Direction direction) {
    // A dialog's answer to the edit may add rows; the clerk goes on in the one where she was.
    const int row = dw.getrow();
    if (!dw.accepttext() || to_next_editable_cell(dw, row, direction)) return true;
    if (direction == Direction::backward || !dw.ue_todetail) return false;
    dw.ue_todetail();
    return true;
}

void to_next_control(Window& window, Direction direction) {
    std::vector<Control*> stops = window.visible_controls();
    std::erase_if(stops, [](Control* control) { return dynamic_cast<StaticText*>(control) != nullptr; });
    if (direction == Direction::backward) std::ranges::reverse(stops);
    auto next = std::ranges::find(stops, window.focus());
    if (next != stops.end()) ++next;
    Control& target = **(next == stops.end() ? stops.begin() : next);
    if (!window.move_focus(target)) return;
    auto* dw = dynamic_cast<DataWidget*>(&target);
    if (dw && direction == Direction::forward) dw->to_first_editable_column();
}

// Once the button's work is over and its window stays, the clerk goes on in the cell or field where she was, unless
// the work itself has taken her elsewhere; a second Enter would otherwise press the button again.
void press_from_where_it_stands(Button& button) {
    Window& window = button.window();
    auto* was_in = dynamic_cast<DataWidget*>(window.focus());
    if (!window.move_focus(button)) return;
    button.clicked();
    if (was_in && window.is_open() && window.focus() == &button) window.give_focus_back(*was_in);
}

void press_default_button(Window& window) {
    for (Control* control : window.visible_controls()) {
        auto* button = dynamic_cast<Button*>(control);
        if (button && button->look.is_default) return press_from_where_it_stands(*button);
    }
}

}  // namespace

void press(Button& button) {
    button.window().desktop().dispatch(button.window(), [&] { press_from_where_it_stands(button); });
}

void slide(TrackBar& bar, int position) {
    act(bar.window(), [&] {
        if (!bar.window().move_focus(bar)) return;
        bar.position = position;
        bar.moved(position);
    });
}

void close(Window& window) {
    act(window, [&] { window.close(); });
}

void choose(Window& window, const Menu::Item& item) {
    act(window, item.clicked);
}

void tab(Window& window, Direction direction) {
    act(window, [&] {
        auto* dw = dynamic_cast<DataWidget*>(window.focus());
        if (!dw || !move_on(*dw, direction)) to_next_control(window, direction);
    });
}

void step_to(Control& control) {
    act(control.window(), [&] { control.window().move_focus(control); });
}

void focus(DataWidget& dw) {
    act_in(dw, [] {});
}

void click(DataWidget& dw, int row, std::size_t column, Selecting selecting) {
    act_in(dw, [&] {
        if (!dw.has_row(row)) return;
        const int from = dw.getrow();
        dw.setrow(row);
        dw.setcolumn(column);
        if (dw.settings.ib_rowselect && selecting != Selecting::nothing) select(dw, from, row, selecting);
    });
}

void double_click(DataWidget& dw) {
    act_in(dw, [&] {
        if (dw.doubleclicked) dw.doubleclicked(dw.definition().columns[dw.getcolumn()].name);
    });
}

void click_cell_button(DataWidget& dw, int row, std::size_t column) {
    act_in(dw, [&] {
        if (!dw.has_row(row)) return;
        dw.setrow(row);
        dw.setcolumn(column);
        if (dw.ue_buttonclick) dw.ue_buttonclick(dw.definition().columns[column].name);
    });
}

void arrow(DataWidget& dw, Arrow key) {
    act_in(dw, [&] {
        if (dw.ue_key) return dw.ue_key(key);
        to_next_editable_cell(dw, dw.getrow(), key == Arrow::down ? Direction::forward : Direction::backward);
    });
}

void type(DataWidget& dw, std::string text) {
    dw.window().desktop().guarded([&] { dw.type(std::move(text)); });
}

void commit(DataWidget& dw) {
    focus(dw);
}

void enter(DataWidget& dw) {
    act(dw.window(), [&] {
        if (dw.settings.ib_rowselect && dw.doubleclicked) {
            if (dw.getrow() > 0 && dw.selected_rows().empty()) dw.selectrow(dw.getrow(), true);
            dw.doubleclicked(dw.definition().columns[dw.getcolumn()].name);
        } else if (!move_on(dw, Direction::forward)) {
            press_default_button(dw.window());
        }
    });
}

void add_row(DataWidget& dw) {
    act_in(dw, [&] {
        if (!dw.settings.ib_allowrightclick) return;
        dw.ue_insert();
        dw.to_first_editable_column();
    });
}

void delete_row(DataWidget& dw) {
    act(dw.window(), [&] {
        if (dw.settings.ib_allowrightclick && dw.getrow() > 0 && dw.window().move_focus(dw)) dw.ue_delete();
    });
}

}  // namespace stockbook::gesture
