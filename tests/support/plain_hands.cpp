/*
 * Carries out each act of the clerk as a direct call of the platform's gestures, without a
 * display. Boxes take no gesture: a question returns the wish it was given, and a file request the
 * path.
 */
#include "platform/gestures.h"
#include "support/hands.h"

namespace stockbook::test {
namespace {

class PlainHands final : public Hands {
public:
    void show(Window& /*window*/) override {}
    void remove(Window& /*window*/) override {}
    void dismiss(std::string_view /*title*/, std::string_view /*text*/) override {}
    Answer answer(const Question& /*question*/, Answer wish) override { return wish; }
    std::optional<std::string> choose(const FileRequest& /*request*/, const std::string& path) override {
        return path.empty() ? std::nullopt : std::optional(path);
    }
    // Reports success but writes nothing, so no file can be expected at the path.
    bool write_pdf(const Printout& /*printout*/, const std::string& /*path*/) override { return true; }
    bool print(const Printout& /*printout*/, const MayWrite& /*may_write*/) override { return false; }
    void printer_setup() override {}
    void screenshot(Window& /*window*/, const std::string& /*path*/) override {}

    void press(Button& button) override { gesture::press(button); }
    void slide(TrackBar& bar, int position) override { gesture::slide(bar, position); }
    void close(Window& window) override { gesture::close(window); }

    void type(DataWidget& dw, int row, std::size_t column, const std::string& text) override {
        // gesture::type is given no row or column, so the click has to make the cell current
        // first. The commit then ends the edit.
        gesture::click(dw, row, column);
        gesture::type(dw, text);
        gesture::commit(dw);
    }

    void add_row(DataWidget& dw) override { gesture::add_row(dw); }

    void delete_row(DataWidget& dw, int row) override {
        // gesture::delete_row names no row either; a plain click first leaves this one as the only
        // row selected.
        click_row(dw, row, false);
        gesture::delete_row(dw);
    }

    void double_click(DataWidget& dw, int row, std::size_t column) override {
        gesture::click(dw, row, column);
        gesture::double_click(dw);
    }

    void click_cell_button(DataWidget& dw, int row, std::size_t column) override {
        gesture::click_cell_button(dw, row, column);
    }

    void click_row(DataWidget& dw, int row, bool with_ctrl) override {
        // A click needs a column, and passing the current one lets the row change alone.
        gesture::click(dw, row, dw.getcolumn(), with_ctrl ? gesture::Selecting::toggle : gesture::Selecting::only);
    }
};

}  // namespace

std::unique_ptr<Hands> make_plain_hands() {
    return std::make_unique<PlainHands>();
}

}  // namespace stockbook::test
