#pragma once

#include <string>
#include <vector>

#include "platform/control.h"

namespace stockbook {

// Where a window's controls stand. A control that is not in the layout is hidden.
struct Layout {
    enum class Kind { nothing, control, stretch, row, stack };

    Layout() = default;
    Layout(Control& its_control) : kind(Kind::control), control(&its_control) {}
    explicit Layout(Kind its_kind, std::vector<Layout> its_parts = {}) : kind(its_kind), parts(std::move(its_parts)) {}

    Kind kind = Kind::nothing;
    Control* control = nullptr;
    std::vector<Layout> parts;
    // Takes the room that is left over.
    bool grows = false;
    // Puts a frame with this caption around it.
    std::string caption;
};

// Side by side.
struct Row : Layout {
    Row(std::initializer_list<Layout> side_by_side) : Layout(Kind::row, side_by_side) {}
};

// One below the other.
struct Stack : Layout {
    Stack(std::initializer_list<Layout> top_down) : Layout(Kind::stack, top_down) {}
};

inline const Layout stretch{Layout::Kind::stretch};

inline Layout grow(Layout layout) {
    layout.grows = true;
    return layout;
}

inline Layout framed(std::string caption, Layout layout) {
    layout.caption = std::move(caption);
    return layout;
}

}  // namespace stockbook
