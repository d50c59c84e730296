#pragma once

#include <memory>

#include "platform/data_widget.h"
#include "platform/screen.h"

namespace stockbook::test {

// A screen, and the hands of the clerk who sits at it. Nothing here waits for a person: a box is told its answer.
class Hands {
public:
    virtual ~Hands() = default;

    virtual void show(Window& window) = 0;
    virtual void remove(Window& window) = 0;
    virtual void dismiss(std::string_view title, std::string_view text) = 0;
    virtual Answer answer(const Question& question, Answer wish) = 0;
    // An empty path cancels.
    virtual std::optional<std::string> choose(const FileRequest& request, const std::string& path) = 0;
    virtual bool write_pdf(const Printout& printout, const std::string& path) = 0;
    // The print dialog and the page setup, which are cancelled.
    virtual bool print(const Printout& printout, const MayWrite& may_write) = 0;
    virtual void printer_setup() = 0;
    virtual void screenshot(Window& window, const std::string& path) = 0;

    virtual void press(Button& button) = 0;
    virtual void slide(TrackBar& bar, int position) = 0;
    virtual void close(Window& window) = 0;
    // Replaces the cell's text and commits it.
    virtual void type(DataWidget& dw, int row, std::size_t column, const std::string& text) = 0;
    virtual void add_row(DataWidget& dw) = 0;
    virtual void delete_row(DataWidget& dw, int row) = 0;
    virtual void double_click(DataWidget& dw, int row, std::size_t column) = 0;
    virtual void click_cell_button(DataWidget& dw, int row, std::size_t column) = 0;
    virtual void click_row(DataWidget& dw, int row, bool with_ctrl) = 0;
};

// Calls the gestures, and draws nothing.
std::unique_ptr<Hands> make_plain_hands();
// Sends keys and clicks to the Qt widgets.
std::unique_ptr<Hands> make_widget_hands();

}  // namespace stockbook::test
