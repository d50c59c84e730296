#pragma once

#include "platform/qt/qt_screen.h"
#include "support/hands.h"

namespace stockbook::test {

// What a tool tip shows: Qt paints one that looks like markup as rich text.
std::string shown_tip(const QString& tip);

class WidgetHands final : public Hands {
public:
    void show(Window& window) override;
    void remove(Window& window) override { screen_.remove(window); }
    void dismiss(std::string_view title, std::string_view text) override;
    Answer answer(const Question& question, Answer wish) override;
    std::optional<std::string> choose(const FileRequest& request, const std::string& path) override;
    bool write_pdf(const Printout& printout, const std::string& path) override;
    bool print(const Printout& printout, const MayWrite& may_write) override;
    void printer_setup() override;
    void screenshot(Window& window, const std::string& path) override;

    void press(Button& button) override;
    void slide(TrackBar& bar, int position) override;
    void close(Window& window) override;
    void type(DataWidget& dw, int row, std::size_t column, const std::string& text) override;
    void add_row(DataWidget& dw) override;
    void delete_row(DataWidget& dw, int row) override;
    void double_click(DataWidget& dw, int row, std::size_t column) override;
    void click_cell_button(DataWidget& dw, int row, std::size_t column) override;
    void click_row(DataWidget& dw, int row, bool with_ctrl) override;

    // These go to whatever has the window's focus. They also let it be painted.
    void key(Window& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    void write(Window& window, const std::string& text);
    qt::WindowView& view_of(const Window& window);
    // Sees each box and dialog of Qt's own as it shows, before it is answered.
    std::function<void(QDialog&)> looking;

private:
    // Where a click lands.
    struct Spot {
        QWidget* widget;
        QPoint point;
    };

    // Without a display it draws off screen, on a desktop of ordinary size.
    struct Display {
        Display();
    };

    struct AnsweringScreen : qt::QtScreen {
        explicit AnsweringScreen(WidgetHands& its_hands) : hands(its_hands) {}
        int run_box(QDialog& box) override;

        WidgetHands& hands;
        std::function<void(QDialog&)> respond;
    };

    Spot cell(DataWidget& dw, int row, std::size_t column, bool its_button = false);

    Display display_;
    AnsweringScreen screen_{*this};
};

}  // namespace stockbook::test
