#pragma once

#include <QPageLayout>
#include <QWidget>
#include <functional>

namespace stockbook::qt {

// What the views need of the screen that they are on.
class Stage {
public:
    virtual ~Stage() = default;

    // Runs a gesture under the wait cursor, and then has every view catch up.
    virtual void perform(const std::function<void()>& gesture) = 0;
    virtual void refresh() = 0;
    virtual QPageLayout page_layout() = 0;
};

// Draws one control. The control is the truth: input becomes a gesture, and `refresh` then shows what came of it.
// That goes for the focus too, which a refused edit must be able to keep, so no widget takes it by itself.
class ControlView {
public:
    virtual ~ControlView() = default;

    virtual QWidget* widget() = 0;
    virtual void refresh() = 0;
    // The widget that takes the keys while the control has the focus.
    virtual QWidget* key_target() { return widget(); }
};

}  // namespace stockbook::qt
