#pragma once

#include <memory>

#include "platform/layout.h"

namespace stockbook {

class DataWidget;
class Desktop;

enum class TitleBar { bare, close_box, all_boxes };

struct WindowLook {
    std::string_view title;
    // The window's name in the host's menus.
    std::string_view tag;
    // In layout units, of which a line of text takes about 64. A height of 0 is as much as the controls need.
    int width = 0;
    int height = 0;
    // Holds up the handler that opened it until it is closed.
    bool modal = false;
    TitleBar title_bar = TitleBar::close_box;
    // Its status line speaks for all windows, also for one that has just closed.
    bool is_main = false;
};

struct Menu {
    struct Item {
        std::string text;
        std::function<void()> clicked;
    };

    std::string text;
    std::vector<Item> items;
};

class Window : public std::enable_shared_from_this<Window> {
public:
    Window(Desktop& desktop, std::string_view name, WindowLook look) : desktop_(desktop), name_(name), look_(look) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window() = default;

    Desktop& desktop() const { return desktop_; }
    const std::string& name() const { return name_; }
    const WindowLook& look() const { return look_; }
    const Layout& layout() const { return layout_; }
    std::vector<Menu> menus;

    Control* find_control(std::string_view name) const;
    // The controls of the layout, in reading order.
    std::vector<Control*> visible_controls() const;

    Control* focus() const { return focus_; }
    // The DataWidget that has the focus, or had it last.
    DataWidget* cursor() const { return cursor_; }
    // Commits the pending edit of the DataWidget that has the focus and runs its `losefocus`; false when the edit
    // is refused. Every way out of a grid starts here.
    bool leave_focus();
    // False when a refused edit keeps the focus where it is.
    bool move_focus(Control& control);
    // Gives the focus back to the DataWidget that had it before a button was pressed, as though the press had never
    // taken it: until the clerk acts in the window again, leaving it commits what is typed and nothing more.
    void give_focus_back(DataWidget& dw);
    // The clerk acts in the window, and no longer where the focus was given back to.
    void acted() { given_back_ = false; }

    // False when a refused edit or `closequery` keeps the window open.
    bool close();
    bool is_open() const { return is_open_; }

protected:
    void arrange(Layout layout) { layout_ = std::move(layout); }

    // A pointer to one of this window's members that keeps it alive, also after the window has closed.
    template <class Member>
    std::shared_ptr<Member> share(Member& member) {
        return {shared_from_this(), &member};
    }

    virtual void open() {}
    // Whether the window may close.
    virtual bool closequery() { return true; }
    virtual void closed() {}
    // After each action of the clerk's, in this window or in any other, before the screen shows its outcome: a window
    // brings what it works out of its rows in step with whatever the action changed in them.
    virtual void after_action() {}

private:
    friend class Control;
    friend class Desktop;

    Desktop& desktop_;
    std::string name_;
    WindowLook look_;
    Layout layout_;
    std::vector<Control*> controls_;
    Control* focus_ = nullptr;
    DataWidget* cursor_ = nullptr;
    bool given_back_ = false;
    bool is_open_ = false;
};

}  // namespace stockbook
