/*
 * Draws a window's buttons, static texts and track bars as Qt widgets. Each view keeps a reference
 * to its control: the constructor reads the fixed look once, and refresh() copies over what may
 * change later. Input goes the other way, through Stage::perform into a gesture, so no view writes
 * to its control itself. Buttons and sliders take the focus by Tab and not by mouse, so a click
 * leaves it where it was.
 */
#include "platform/qt/simple_views.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QStyle>
#include <array>

#include "platform/gestures.h"
#include "platform/qt/to_qt.h"

namespace stockbook::qt {
namespace {

struct StockPicture {
    std::string_view name;
    const char* in_theme;
    QStyle::StandardPixmap in_style;
};

constexpr std::array<StockPicture, 13> stock_pictures{{
    {"Exit!", "window-close", QStyle::SP_DialogCloseButton},
    {"Save!", "document-save", QStyle::SP_DialogSaveButton},
    {"Print!", "document-print", QStyle::SP_FileDialogDetailedView},
    {"VCRnext!", "go-next", QStyle::SP_ArrowRight},
    {"VCRprior!", "go-previous", QStyle::SP_ArrowLeft},
    {"Search!", "edit-find", QStyle::SP_FileDialogContentsView},
    {"Sort!", "view-sort-ascending", QStyle::SP_ArrowDown},
    {"BrowseObjects!", "document-open", QStyle::SP_DialogOpenButton},
    {"Custom001!", "document-save-as", QStyle::SP_DialogSaveButton},
    {"Custom038!", "emblem-default", QStyle::SP_DialogApplyButton},
    {"Custom039!", "document-new", QStyle::SP_FileIcon},
    {"Custom043!", "edit-undo", QStyle::SP_BrowserReload},
    {"Custom080!", "edit-delete", QStyle::SP_TrashIcon},
}};

// The desktop theme's icon wins, and the style's own stands in where the theme has none. An
// unlisted name gives a null icon, for which sizeHint() leaves no room.
QIcon stock_picture(std::string_view name) {
    const auto* picture = std::ranges::find(stock_pictures, name, &StockPicture::name);
    if (picture == stock_pictures.end()) return {};
    return QIcon::fromTheme(picture->in_theme, QApplication::style()->standardIcon(picture->in_style));
}

class Slider final : public QSlider {
public:
    Slider() : QSlider(Qt::Horizontal) {}

private:
    // Turning the wheel over it in passing must not page away from a document.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    // QSlider takes no notice of the mouse while it has a single position.
    void mousePressEvent(QMouseEvent* event) override {
        minimum() < maximum() ? QSlider::mousePressEvent(event) : setSliderDown(true);
        // A question may open and swallow the release, and the slider would run on behind it.
        setRepeatAction(SliderNoAction);
    }
    // Ending the press by hand still emits sliderReleased, so a click on a slider with a single
    // position reaches the bar too.
    void mouseReleaseEvent(QMouseEvent* event) override {
        minimum() < maximum() ? QSlider::mouseReleaseEvent(event) : setSliderDown(false);
    }
};

}  // namespace

ButtonView::ButtonView(Button& button, Stage& stage) : button_(button), stage_(stage) {
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
    setDefault(button.look.is_default);
    setIcon(stock_picture(button.look.picture));
    QString tip = to_qt(button.look.tooltip);
    // The shortcut clicks the button, so key and mouse share the connection to clicked below. A
    // tip "Save" with the key "Ctrl+S" becomes "Save (Ctrl+S)".
    if (!button.look.key.empty()) {
        const QKeySequence key(to_qt(button.look.key));
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QPushButton::click);
        tip += (tip.isEmpty() ? "" : " ") + QString("(%1)").arg(key.toString(QKeySequence::NativeText));
    }
    setToolTip(plain_tip(tip));
    connect(this, &QPushButton::clicked, this, [&button, &stage] { stage.perform([&] { gesture::press(button); }); });
}

void ButtonView::refresh() {
    setText(to_qt(button_.look.text));
}

// Short texts get short buttons, so that a row of ten still fits a small screen.
QSize ButtonView::sizeHint() const {
    const int line = fontMetrics().height();
    // With a line of 16, a text 40 wide and an icon need 40 + 20, and 24 of padding makes the
    // button 84 by 28.
    const int content = fontMetrics().size(Qt::TextShowMnemonic, text()).width() + (icon().isNull() ? 0 : line + 4);
    return {content + line * 3 / 2, line * 7 / 4};
}

void ButtonView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // With auto-default off, QPushButton itself would take Enter only on the default button.
        case Qt::Key_Return:
        case Qt::Key_Enter: return click();
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // At the edge the key is still used up, as QAbstractButton would otherwise move the
            // focus itself, outside any gesture.
            if (ButtonView* next = neighbour(event->key())) stage_.perform([next] { gesture::step_to(next->button_); });
            return;
        default: QPushButton::keyPressEvent(event);
    }
}

// The nearest button that way as the buttons stand on screen, one in line with this before any other; null at the
// edge.
ButtonView* ButtonView::neighbour(int key) const {
    const auto place = [this](const QWidget& widget) { return QRect(widget.mapTo(window(), QPoint()), widget.size()); };
    // How far apart two spans are, 0 when they overlap.
    const auto apart = [](int first, int last, int other_first, int other_last) {
        return std::max({0, other_first - last, first - other_last});
    };
    const QRect here = place(*this);
    ButtonView* nearest = nullptr;
    std::pair<int, int> least{};
    for (ButtonView* other : window()->findChildren<ButtonView*>()) {
        // The search also reaches into dialogs that are children of this window, hence the check
        // of window().
        if (other == this || other->window() != window() || !other->isVisible() || !other->isEnabled()) continue;
        const QRect there = place(*other);
        const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
        // QRect's right and bottom are the last pixels inside, so buttons that touch are 1 ahead,
        // and 0 or less means overlapping or behind.
        const int ahead = key == Qt::Key_Right  ? there.left() - here.right()
                          : key == Qt::Key_Left ? here.left() - there.right()
                          : key == Qt::Key_Down ? there.top() - here.bottom()
                                                : here.top() - there.bottom();
        const int aside = across ? apart(here.top(), here.bottom(), there.top(), there.bottom())
                                 : apart(here.left(), here.right(), there.left(), there.right());
        if (ahead <= 0) continue;
        // The pair compares aside first: a button in line but 200 ahead, {0, 200}, beats one at
        // {5, 10}. Of equals the first found stays.
        if (const std::pair distance{aside, ahead}; !nearest || distance < least) {
            nearest = other;
            least = distance;
        }
    }
    return nearest;
}

TextView::TextView(StaticText& text) : text_(text) {
    setTextFormat(Qt::PlainText);
    if (text.style == StaticText::Style::hint) setForegroundRole(QPalette::Link);
    if (text.style == StaticText::Style::sunken) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setMargin(3);
        setMinimumWidth(fontMetrics().height() * 6);
    }
}

void TextView::refresh() {
    setText(to_qt(text_.text));
}

TrackBarView::TrackBarView(TrackBar& bar, Stage& stage) : bar_(bar), label_(new QLabel), slider_(new Slider) {
    label_->setTextFormat(Qt::PlainText);
    slider_->setFocusPolicy(Qt::TabFocus);
    slider_->setPageStep(1);
    slider_->setTickInterval(1);
    slider_->setMinimumWidth(fontMetrics().height() * 14);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins({});
    row->addWidget(label_);
    row->addWidget(slider_);

    const auto moved = [this, &stage] {
        // Read when the call runs, so a queued one takes the latest position. The gesture refers
        // to this local, so perform must run it before returning.
        const int position = slider_->sliderPosition();
        stage.perform([&] { gesture::slide(bar_, position); });
    };
    connect(slider_, &QSlider::sliderMoved, this, &TrackBarView::show_position);
    connect(slider_, &QSlider::sliderReleased, this, moved);
    // A key or a click beside the handle. Not at once: a question must not open while the slider is in mid-step.
    connect(slider_, &QSlider::actionTriggered, this, [this, moved](int action) {
        // The signal comes when sliderPosition() has moved but value() has not: a step on from 4
        // gives 5 against 4, while one at the end leaves them equal and is dropped. Dragging sends
        // SliderMove and is reported by the release.
        if (action == QSlider::SliderMove || slider_->sliderPosition() == slider_->value()) return;
        QMetaObject::invokeMethod(this, moved, Qt::QueuedConnection);
    });
}

void TrackBarView::refresh() {
    // Closer than this, ticks would be a smear that takes long to paint.
    constexpr int max_ticks = 60;
    // A refresh during a drag would pull the handle back to the bar's old position.
    if (slider_->isSliderDown()) return;
    // The range goes first because setValue clamps to it: 7 set under an old range of 0 to 3 would
    // end as 3.
    slider_->setRange(0, std::max(0, bar_.maxposition));
    slider_->setValue(bar_.position);
    slider_->setTickPosition(bar_.maxposition <= max_ticks ? QSlider::TicksBelow : QSlider::NoTicks);
    show_position(bar_.position);
}

void TrackBarView::show_position(int position) {
    // Positions count from 0, the label from 1: position 2 with maxposition 9 shows 3 / 10.
    label_->setText(QString("第 %1 / %2 单").arg(position + 1).arg(bar_.maxposition + 1));
}

}  // namespace stockbook::qt
