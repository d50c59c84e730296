#pragma once

#include <QBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <map>

#include "platform/qt/control_view.h"
#include "platform/window.h"

namespace stockbook::qt {

// Draws a window from its layout.
class WindowView final : public QWidget {
public:
    WindowView(Window& window, Stage& stage, QWidget* parent);

    // A status that reports something done looks unlike a reason why something was not.
    void refresh(const std::string& status, bool done = false);
    // Null for a control that is hidden.
    ControlView* view_of(const Control& control) const;
    const QLabel& status_line() const { return *status_text_; }

private:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    void press_close_box();
    void add_menus(QBoxLayout& frame);
    void add(QLayout& into, const Layout& layout);
    ControlView* make_view(Control& control);
    void take_size_and_place();
    void show_status(const std::string& status, bool done);

    // A view may be painted once more after its window has closed.
    std::shared_ptr<Window> window_;
    Stage& stage_;
    std::map<const Control*, ControlView*> views_;
    QStatusBar* status_line_;
    QLabel* status_sign_;
    QLabel* status_text_;
    bool status_done_ = false;
};

}  // namespace stockbook::qt
