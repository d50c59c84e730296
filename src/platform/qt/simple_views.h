/*
 * Declares the Qt views of three simple controls, each both a widget and a ControlView, so that
 * WindowView can lay them out and refresh them alike. They hold references, so the controls must
 * outlive them.
 */
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "platform/control.h"
#include "platform/qt/control_view.h"

namespace stockbook::qt {

class ButtonView final : public QPushButton, public ControlView {
public:
    ButtonView(Button& button, Stage& stage);

    QWidget* widget() override { return this; }
    void refresh() override;
    QSize sizeHint() const override;

private:
    void keyPressEvent(QKeyEvent* event) override;
    ButtonView* neighbour(int key) const;

    Button& button_;
    Stage& stage_;
};

// Takes no Stage, because a text sends no gestures.
class TextView final : public QLabel, public ControlView {
public:
    explicit TextView(StaticText& text);

    QWidget* widget() override { return this; }
    void refresh() override;

private:
    StaticText& text_;
};

// A slider, and beside it which document of how many it stands on.
class TrackBarView final : public QWidget, public ControlView {
public:
    TrackBarView(TrackBar& bar, Stage& stage);

    QWidget* widget() override { return this; }
    // The slider handles the keys, so WindowView::refresh() has to focus it and not the widget
    // around it.
    QWidget* key_target() override { return slider_; }
    void refresh() override;

    QSlider& slider() { return *slider_; }

private:
    void show_position(int position);

    TrackBar& bar_;
    QLabel* label_;
    QSlider* slider_;
};

}  // namespace stockbook::qt
