/*
 * Keeps a window's controls, moves the focus between them, and lets the window close only once the
 * edit in hand is settled. Controls register themselves as they are constructed, while the visible
 * ones are read from the layout. Both move_focus() and close() go through leave_focus(), and a
 * false from there stops them before focus_ changes or the window is removed.
 */
#include "platform/window.h"

#include <algorithm>

#include "platform/data_widget.h"
#include "platform/desktop.h"

namespace stockbook {
namespace {

void collect_controls(const Layout& layout, std::vector<Control*>& controls) {
    if (layout.control) controls.push_back(layout.control);
    for (const Layout& part : layout.parts) collect_controls(part, controls);
}

}  // namespace

Control::Control(Window& window, std::string_view name) : window_(window), name_(name) {
    window.controls_.push_back(this);
}

void Control::setfocus() {
    window_.move_focus(*this);
}

Control* Window::find_control(std::string_view name) const {
    const auto found = std::ranges::find(controls_, name, &Control::name);
    return found == controls_.end() ? nullptr : *found;
}

std::vector<Control*> Window::visible_controls() const {
    std::vector<Control*> controls;
    collect_controls(layout_, controls);
    return controls;
}

bool Window::leave_focus() {
    auto* left = dynamic_cast<DataWidget*>(focus_);
    if (!left) return true;
    // Taken before accepttext(), while typed text can still be pending. After give_focus_back(), a
    // widget with nothing typed is left without running `losefocus`.
    const bool entered = !given_back_ || left->typed_text();
    if (!left->accepttext()) return false;
    given_back_ = false;
    if (entered && left->losefocus) left->losefocus();
    return true;
}

void Window::give_focus_back(DataWidget& dw) {
    focus_ = &dw;
    cursor_ = &dw;
    given_back_ = true;
}

bool Window::move_focus(Control& control) {
    if (focus_ == &control) return true;
    if (!leave_focus()) return false;
    focus_ = &control;
    if (auto* entered = dynamic_cast<DataWidget*>(&control)) cursor_ = entered;
    return true;
}

bool Window::close() {
    if (!is_open_) return true;
    // The edit is committed first, so closequery() judges the rows with it in them.
    if (!leave_focus() || !closequery()) return false;
    desktop_.remove(*this);
    return true;
}

}  // namespace stockbook
