#include "platform/qt/window_view.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include "platform/gestures.h"
#include "platform/qt/form_view.h"
#include "platform/qt/grid_view.h"
#include "platform/qt/simple_views.h"
#include "platform/qt/to_qt.h"
#include "platform/qt/wrapping_row.h"

namespace stockbook::qt {
namespace {

Qt::WindowFlags frame_for(const WindowLook& look) {
    Qt::WindowFlags flags = (look.modal ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (look.title_bar != TitleBar::bare) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (look.title_bar == TitleBar::all_boxes) flags |= Qt::WindowMinMaxButtonsHint;
    return flags;
}

}  // namespace

void ElidedLabel::set_whole_text(const QString& text) {
    whole_ = text;
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

// The room is known without a layout, so a text that is shown from inside a wait is cut as it should be.
void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(whole_, Qt::ElideMiddle, contentsRect().width());
    setText(shown);
    setToolTip(shown == whole_ ? QString() : plain_tip(whole_));
}

WindowView::WindowView(Window& window, Stage& stage, QWidget* parent)
    : QWidget(parent, frame_for(window.look())),
      window_(window.shared_from_this()),
      stage_(stage),
      status_line_(new QStatusBar),
      status_sign_(new QLabel),
      status_text_(new ElidedLabel),
      scroller_(new QScrollArea),
      controls_(new QWidget) {
    const WindowLook& look = window.look();
    setWindowTitle(to_qt(look.title));
    if (look.modal) setWindowModality(Qt::ApplicationModal);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins({});
    frame->setSpacing(0);
    add_menus(*frame);
    // What does not fit the screen scrolls, so that every control can be reached on the smallest.
    auto* body = new QVBoxLayout(controls_);
    const int margin = fontMetrics().height() / 2;
    body->setContentsMargins(margin, margin, margin, 0);
    body->setSpacing(margin);
    add(*body, grow(window.layout()));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    scroller_->setWidget(controls_);
    frame->addWidget(scroller_, 1);
    status_text_->setTextFormat(Qt::PlainText);
    status_text_->setMinimumWidth(0);
    status_text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The sign takes its room with or without a picture, so that a status shown from inside a wait, where no layout is
    // done again, is drawn whole.
    status_sign_->setFixedSize(fontMetrics().height(), fontMetrics().height());
    status_line_->addWidget(status_sign_);
    status_line_->addWidget(status_text_, 1);
    frame->addWidget(status_line_);

    refresh({});
    take_size_and_place();
}

void WindowView::add_menus(QBoxLayout& frame) {
    if (window_->menus.empty()) return;
    auto* bar = new QMenuBar;
    frame.setMenuBar(bar);
    for (const Menu& menu : window_->menus) {
        QMenu* drawn = bar->addMenu(to_qt(menu.text));
        for (const Menu::Item& item : menu.items) {
            connect(drawn->addAction(to_qt(item.text)), &QAction::triggered, this,
                    [this, &item] { stage_.perform([&] { gesture::choose(*window_, item); }); });
        }
    }
}

void WindowView::add(QLayout& into, const Layout& layout) {
    const int share = layout.grows ? 1 : 0;
    // Layouts are wrapping rows and stacks alone.
    auto* row = dynamic_cast<WrappingRow*>(&into);
    QBoxLayout* stack = row ? nullptr : &dynamic_cast<QBoxLayout&>(into);
    const auto put = [&](QWidget* widget) { row ? row->add_widget(widget, share) : stack->addWidget(widget, share); };
    if (layout.kind == Layout::Kind::nothing) return;
    if (layout.kind == Layout::Kind::stretch) return row ? row->add_stretch() : stack->addStretch(1);
    if (layout.kind == Layout::Kind::control) {
        ControlView* view = views_[layout.control] = make_view(*layout.control);
        return put(view->widget());
    }
    // A row within a row runs on in it, and wraps with it.
    if (row && layout.kind == Layout::Kind::row && layout.caption.empty() && !layout.grows) {
        for (const Layout& part : layout.parts) add(*row, part);
        return;
    }

    QLayout* inner = layout.kind == Layout::Kind::row ? static_cast<QLayout*>(new WrappingRow) : new QVBoxLayout;
    if (layout.caption.empty()) {
        row ? row->add_layout(inner, share) : stack->addLayout(inner, share);
    } else {
        auto* group = new QGroupBox(to_qt(layout.caption));
        group->setLayout(inner);
        put(group);
    }
    for (const Layout& part : layout.parts) add(*inner, part);
}

ControlView* WindowView::make_view(Control& control) {
    if (auto* button = dynamic_cast<Button*>(&control)) return new ButtonView(*button, stage_);
    if (auto* text = dynamic_cast<StaticText*>(&control)) return new TextView(*text);
    if (auto* bar = dynamic_cast<TrackBar*>(&control)) return new TrackBarView(*bar, stage_);
    auto& dw = dynamic_cast<DataWidget&>(control);
    if (dw.definition().is_form()) return new FormView(dw, stage_);
    return new GridView(dw, stage_);
}

// Layout units follow the font, so a window keeps its proportions at any scale.
void WindowView::take_size_and_place() {
    constexpr int units_per_character = 26;
    const int character = fontMetrics().horizontalAdvance('0');
    const int line = fontMetrics().height();
    const QSize asked = QSize(window_->look().width, window_->look().height) * character / units_per_character;
    const QRect room = screen()->availableGeometry();
    // The window manager's title bar takes about a line of text, its frame less.
    most_ = room.size() - QSize(line / 2, line);
    fit_controls();
    const QSize size = asked.expandedTo(asked.height() > 0 ? minimumSizeHint() : sizeHint())
                           .boundedTo(room.size() * 0.94)
                           .expandedTo(minimumSizeHint());
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room));
}

// The least size of a window is the one at which every control is whole, as far as the screen holds it; in less room
// than that its controls scroll. Their least size changes with their texts.
void WindowView::fit_controls() {
    // The menu bar and the status line stand above and below.
    const int beside =
        minimumSizeHint().height() - std::max(scroller_->minimumSizeHint().height(), scroller_->minimumHeight());
    const QSize least = controls_->minimumSizeHint().boundedTo(most_ - QSize(0, std::max(0, beside)));
    if (least != scroller_->minimumSize()) scroller_->setMinimumSize(least);
}

// A window that has grown to its least size, as the rows of its controls wrap at the width that they have, stays on
// the screen.
void WindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect room = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    if (room.contains(frame) || (width() != minimumWidth() && height() != minimumHeight())) return;
    move(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())),
         std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
}

ControlView* WindowView::view_of(const Control& control) const {
    const auto found = views_.find(&control);
    return found == views_.end() ? nullptr : found->second;
}

void WindowView::refresh(const std::string& status, bool done) {
    for (const auto& [control, view] : views_) view->refresh();
    ControlView* focused = window_->focus() ? view_of(*window_->focus()) : nullptr;
    if (focused && focusWidget() != focused->key_target()) {
        focused->key_target()->setFocus();
        scroller_->ensureWidgetVisible(focused->key_target());
    }
    show_status(status, done ? StatusLook::done : StatusLook::reason);
    fit_controls();
}

// The status line is painted into the window's backing store and sent to the display at once, which asks nothing of
// the event loop.
void WindowView::show_status_now(const std::string& status, StatusLook look) {
    show_status(status, look);
    if (isVisible()) status_line_->repaint();
}

// A reason is red-brown behind a warning sign, a report of work done green behind a tick, and a wait in the usual
// colour behind a sign of information.
void WindowView::show_status(const std::string& status, StatusLook look) {
    const QString text = to_qt(status);
    if (text == status_text_->whole_text() && look == status_look_) return;
    status_look_ = look;
    status_text_->set_whole_text(text);
    QPalette colours = status_line_->palette();
    if (look == StatusLook::done) colours.setColor(QPalette::WindowText, QColor(0x1e, 0x6b, 0x2a));
    if (look == StatusLook::reason) colours.setColor(QPalette::WindowText, QColor(0xa3, 0x30, 0x00));
    status_text_->setPalette(colours);
    const int size = fontMetrics().height();
    const auto sign = look == StatusLook::done      ? QStyle::SP_DialogApplyButton
                      : look == StatusLook::waiting ? QStyle::SP_MessageBoxInformation
                                                    : QStyle::SP_MessageBoxWarning;
    status_sign_->setPixmap(text.isEmpty() ? QPixmap() : style()->standardIcon(sign).pixmap(size, size));
}

void WindowView::closeEvent(QCloseEvent* event) {
    event->ignore();
    press_close_box();
}

void WindowView::press_close_box() {
    if (window_->look().title_bar != TitleBar::bare) stage_.perform([this] { gesture::close(*window_); });
}

void WindowView::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return;
    for (Control* control : window_->visible_controls()) {
        auto* button = dynamic_cast<Button*>(control);
        if (button && button->look.cancel) return stage_.perform([button] { gesture::press(*button); });
    }
    // In a dialog without a cancel button it stands for the close box.
    if (window_->look().modal) press_close_box();
}

bool WindowView::focusNextPrevChild(bool next) {
    const auto direction = next ? gesture::Direction::forward : gesture::Direction::backward;
    if (isVisible()) stage_.perform([&] { gesture::tab(*window_, direction); });
    return true;
}

}  // namespace stockbook::qt
