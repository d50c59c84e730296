#pragma once

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <map>

#include "platform/qt/control_view.h"
#include "platform/window.h"

namespace stockbook::qt {

// A reason why something was not done, a report of work done, or word that the program is waiting.
enum class StatusLook { reason, done, waiting };

// One line of text that gives up its middle to "…" where it is too long for its room, keeping what it begins with
// and the reason that a status ends with, and then shows whole in its tool tip.
class ElidedLabel final : public QLabel {
public:
    void set_whole_text(const QString& text);
    const QString& whole_text() const { return whole_; }

private:
    void resizeEvent(QResizeEvent* event) override;
    void elide();

    QString whole_;
};

// Draws a window from its layout.
class WindowView final : public QWidget {
public:
    WindowView(Window& window, Stage& stage, QWidget* parent);

    // A status that reports something done looks unlike a reason why something was not.
    void refresh(const std::string& status, bool done = false);
    // Shows the status on the screen before it returns, and no event is handled meanwhile. The repaint is not the
    // status line's alone: Qt paints every widget of the window that is waiting to be painted along with it.
    void show_status_now(const std::string& status, StatusLook look);
    // Null for a control that is hidden.
    ControlView* view_of(const Control& control) const;
    const ElidedLabel& status_line() const { return *status_text_; }
    QScrollArea& scroller() const { return *scroller_; }

private:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    void press_close_box();
    void add_menus(QBoxLayout& frame);
    void add(QLayout& into, const Layout& layout);
    ControlView* make_view(Control& control);
    void take_size_and_place();
    void fit_controls();
    void show_status(const std::string& status, StatusLook look);

    // A view may be painted once more after its window has closed.
    std::shared_ptr<Window> window_;
    Stage& stage_;
    std::map<const Control*, ControlView*> views_;
    QStatusBar* status_line_;
    QLabel* status_sign_;
    ElidedLabel* status_text_;
    StatusLook status_look_ = StatusLook::reason;
    QScrollArea* scroller_;
    // The window's controls, inside the scroller.
    QWidget* controls_;
    // The most that the window may take.
    QSize most_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
};

}  // namespace stockbook::qt
