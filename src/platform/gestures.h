#pragma once

#include "platform/data_widget.h"
#include "platform/window.h"

// What a clerk can do to a window, and the events that follow. Drawn or not, a window is worked through these.
// Each first commits the pending edit, and goes no further when that is refused.
namespace stockbook::gesture {

enum class Direction { forward, backward };
// What a click does to the selection: a plain one, one with Ctrl, one with Shift, or a mere move of the cursor.
enum class Selecting { only, toggle, extend, nothing };

void press(Button& button);
void slide(TrackBar& bar, int position);
void close(Window& window);
void choose(Window& window, const Menu::Item& item);
// To the next editable cell, and after the last one to the next control.
void tab(Window& window, Direction direction);
// To that control, as an arrow key goes from button to button.
void step_to(Control& control);

// A click on the DataWidget that meets no cell.
void focus(DataWidget& dw);
void click(DataWidget& dw, int row, std::size_t column, Selecting selecting = Selecting::only);
// The second click on the current cell.
void double_click(DataWidget& dw);
void click_cell_button(DataWidget& dw, int row, std::size_t column);
void arrow(DataWidget& dw, Arrow key);

// The text of the current cell's editor has changed. This one commits nothing.
void type(DataWidget& dw, std::string text);
void commit(DataWidget& dw);
// To the next editable cell; in a list to choose from, as a double click.
void enter(DataWidget& dw);
void add_row(DataWidget& dw);
void delete_row(DataWidget& dw);

}  // namespace stockbook::gesture
