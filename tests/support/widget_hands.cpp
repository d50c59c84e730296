/*
 * Works the Qt widgets with synthetic keys and mouse events, so that an act passes through Qt's
 * own event handling. Each act looks its widget up afresh through view_of, and keys go to the
 * widget that has the window's focus, which is why a click comes before typing. A box is answered
 * by a responder stored in `screen_` before the call that opens it; run_box then runs the
 * responder where a person would be waited for.
 */
#include "support/widget_hands.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextDocument>
#include <fstream>

#include "platform/qt/form_view.h"
#include "platform/qt/grid_view.h"
#include "platform/qt/simple_views.h"
#include "platform/qt/to_qt.h"
#include "support/scratch_folder.h"

namespace stockbook::test {
namespace {

// A default point is null, which QTest takes as the centre of the widget.
void click(QWidget* widget, QPoint point = {}, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, point);
}

void send_mouse(QWidget* widget, QEvent::Type type, QPoint point) {
    // Qt keeps the button that changed apart from those held down after the event: a move changes
    // none while the left is held, and a release changes the left and leaves none held.
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons down = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), changed, down, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

auto pressing(QMessageBox::StandardButton button) {
    return [button](QDialog& box) { click(dynamic_cast<QMessageBox&>(box).button(button)); };
}

// The off-screen platform remarks on every window that it cannot raise.
void report_only_faults(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

std::string shown_tip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip.toStdString();
    QTextDocument page;
    // Laying the text out as a page drops the tags and resolves the entities, which leaves what a
    // reader would see.
    page.setHtml(tip);
    return page.toPlainText().toStdString();
}

// `display_` is declared before `screen_`, so this runs before the screen is built. Qt reads
// QT_QPA_PLATFORM when the application object is made, and a later change would have no effect.
WidgetHands::Display::Display() {
    qInstallMessageHandler(report_only_faults);
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool has_display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Leaves the choice to Qt when another platform is named, or when none is named and there is a
    // display. Naming "offscreen" goes on to the settings below even where a display exists.
    if (platform != "offscreen" && (!platform.isEmpty() || has_display)) return;

    static const ScratchFolder folder;
    const std::string settings = folder.file("desktop.json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Qt is pointed to it. The folder is static because the file must outlast this
    // constructor.
    std::ofstream(settings) << R"({"screens": [{"name": "desktop", "width": 1600, "height": 1000}]})";
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + settings).c_str());
}

int WidgetHands::AnsweringScreen::run_box(QDialog& box) {
    // show returns at once, where exec would wait in an event loop. The responder must therefore
    // have closed the box by the time the result is read.
    box.show();
    if (hands.looking) hands.looking(box);
    respond(box);
    return box.result();
}

qt::WindowView& WidgetHands::view_of(const Window& window) {
    screen_.refresh();
    // Lets layout and focus changes left by the last act take hold before the caller measures a
    // widget or sends it keys.
    QApplication::processEvents();
    return *screen_.view_of(window);
}

void WidgetHands::show(Window& window) {
    screen_.show(window);
    QApplication::processEvents();
}

void WidgetHands::dismiss(std::string_view title, std::string_view text) {
    screen_.respond = pressing(QMessageBox::Ok);
    screen_.notice(title, text);
}

Answer WidgetHands::answer(const Question& question, Answer wish) {
    // A wish to cancel becomes No when the question offers no Cancel, as there is then no such
    // button to click.
    const QMessageBox::StandardButton otherwise =
        wish == Answer::cancel && question.can_cancel ? QMessageBox::Cancel : QMessageBox::No;
    screen_.respond = pressing(wish == Answer::yes ? QMessageBox::Yes : otherwise);
    return screen_.ask(question);
}

// Past the dialog's own checks, for a file can vanish after them.
std::optional<std::string> WidgetHands::choose(const FileRequest& request, const std::string& path) {
    // Holds `path` by reference, so this responder is good only for the call below.
    screen_.respond = [&path](QDialog& box) {
        if (path.empty()) return QTest::keyClick(&box, Qt::Key_Escape);
        // This is the object name of the edit in Qt's own file dialog; a native dialog has no such
        // child. The path is made absolute because the dialog would read a relative one against
        // the folder that it shows.
        box.findChild<QLineEdit*>("fileNameEdit")->setText(QFileInfo(qt::to_qt(path)).absoluteFilePath());
        box.QDialog::done(QDialog::Accepted);
    };
    return screen_.choose_file(request);
}

bool WidgetHands::write_pdf(const Printout& printout, const std::string& path) {
    return screen_.write_pdf(printout, path);
}

bool WidgetHands::print(const Printout& printout, const MayWrite& may_write) {
    screen_.respond = [](QDialog& box) { box.reject(); };
    return screen_.print(printout, may_write);
}

void WidgetHands::printer_setup() {
    screen_.respond = [](QDialog& box) { box.reject(); };
    screen_.printer_setup();
}

void WidgetHands::screenshot(Window& window, const std::string& path) {
    if (!view_of(window).grab().save(qt::to_qt(path), "PNG")) throw std::runtime_error("cannot write " + path);
}

void WidgetHands::key(Window& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    qt::WindowView& view = view_of(window);
    // With nothing in focus the key goes to the window's view itself.
    QTest::keyClick(view.focusWidget() ? view.focusWidget() : &view, key, modifiers);
}

void WidgetHands::write(Window& window, const std::string& text) {
    QWidget* target = view_of(window).focusWidget();
    // Printable ASCII goes as one key stroke a character. A text with anything else, such as "螺丝"
    // or a tab, arrives whole, the way an input method commits it.
    if (std::ranges::all_of(text, [](char c) { return c >= ' ' && c <= '~'; })) {
        return QTest::keyClicks(target, qt::to_qt(text));
    }
    QInputMethodEvent composed;
    composed.setCommitString(qt::to_qt(text));
    QApplication::sendEvent(target, &composed);
}

void WidgetHands::press(Button& button) {
    click(view_of(button.window()).view_of(button)->widget());
}

void WidgetHands::slide(TrackBar& bar, int position) {
    QSlider& slider = dynamic_cast<qt::TrackBarView&>(*view_of(bar.window()).view_of(bar)).slider();
    // No mouse gets there.
    if (position > slider.maximum()) return screen_.perform([&] { gesture::slide(bar, position); });
    QStyleOptionSlider look;
    look.initFrom(&slider);
    look.maximum = slider.maximum();
    look.tickPosition = slider.tickPosition();
    // Asks the style where it would draw the handle for a given position, since a drag must begin
    // on the handle: a press on the groove beside it is not a drag.
    const auto handle_at = [&](int place) {
        look.sliderPosition = place;
        return slider.style()->subControlRect(QStyle::CC_Slider, &look, QStyle::SC_SliderHandle, &slider).center();
    };
    send_mouse(&slider, QEvent::MouseButtonPress, handle_at(slider.value()));
    // With 5000 positions on 500 pixels, ten share each pixel, so this move alone may stop at a
    // neighbour. The exact position is set before the release ends the drag.
    send_mouse(&slider, QEvent::MouseMove, handle_at(position));
    // There may be more documents than pixels.
    slider.setSliderPosition(position);
    send_mouse(&slider, QEvent::MouseButtonRelease, handle_at(position));
}

void WidgetHands::close(Window& window) {
    QCloseEvent close_box;
    QApplication::sendEvent(&view_of(window), &close_box);
}

// Finds the widget that a click must go to, and the point in that widget's own coordinates. A form
// is asked for its editor by column alone, so `row` plays no part there.
WidgetHands::Spot WidgetHands::cell(DataWidget& dw, int row, std::size_t column, bool its_button) {
    qt::ControlView* view = view_of(dw.window()).view_of(dw);
    if (auto* form = dynamic_cast<qt::FormView*>(view)) {
        QWidget* editor = form->editor(column);
        return {editor, {4, editor->height() / 2}};
    }
    qt::Table& table = dynamic_cast<qt::GridView&>(*view).table();
    const QModelIndex index = table.grid().index_of(row, column);
    // Scrolling comes before measuring, because visualRect is relative to the viewport and a cell
    // out of sight could not be hit.
    table.scrollTo(index);
    const QRect place = table.visualRect(index);
    const QPoint point = its_button ? table.button_rect(index).center() : QPoint(place.left() + 4, place.center().y());
    // An editor may lie over the cell and would get a real click. With the point at (104, 30) and
    // an editor at (100, 20), the click goes to the editor at (4, 10).
    QWidget* editor = table.viewport()->childAt(point);
    return editor ? Spot{editor, editor->mapFrom(table.viewport(), point)} : Spot{table.viewport(), point};
}

void WidgetHands::type(DataWidget& dw, int row, std::size_t column, const std::string& text) {
    const Spot spot = cell(dw, row, column);
    click(spot.widget, spot.point);
    // Selects the old text, so that what is written next replaces it.
    key(dw.window(), Qt::Key_A, Qt::ControlModifier);
    // Emptying a cell that is empty takes an edit too.
    write(dw.window(), text.empty() ? " " : text);
    // The blank has replaced the old text by now, so one Backspace leaves the cell empty.
    if (text.empty()) key(dw.window(), Qt::Key_Backspace);
    key(dw.window(), Qt::Key_Return, Qt::ControlModifier);
}

void WidgetHands::add_row(DataWidget& dw) {
    if (auto* grid = dynamic_cast<qt::GridView*>(view_of(dw.window()).view_of(dw))) {
        // A grid without rows has no cell to click, but its headings can still take the click.
        const QHeaderView* headings = grid->table().horizontalHeader();
        click(headings->viewport(), {headings->sectionViewportPosition(headings->logicalIndexAt(20)) + 20, 4});
    } else {
        click_row(dw, dw.getrow(), false);
    }
    key(dw.window(), Qt::Key_F2);
}

void WidgetHands::delete_row(DataWidget& dw, int row) {
    click_row(dw, row, false);
    key(dw.window(), Qt::Key_Delete, Qt::ControlModifier);
}

// The first click may lay the editor over the cell, and the second then lands on that.
void WidgetHands::double_click(DataWidget& dw, int row, std::size_t column) {
    const Spot first = cell(dw, row, column);
    click(first.widget, first.point);
    const Spot second = cell(dw, row, column);
    // Qt delivers the second press of a double click as this event in place of a press, and a
    // release follows it.
    send_mouse(second.widget, QEvent::MouseButtonDblClick, second.point);
    send_mouse(second.widget, QEvent::MouseButtonRelease, second.point);
}

void WidgetHands::click_cell_button(DataWidget& dw, int row, std::size_t column) {
    const Spot spot = cell(dw, row, column, true);
    click(spot.widget, spot.point);
}

void WidgetHands::click_row(DataWidget& dw, int row, bool with_ctrl) {
    const Spot spot = cell(dw, row, dw.getcolumn());
    click(spot.widget, spot.point, with_ctrl ? Qt::ControlModifier : Qt::NoModifier);
}

std::unique_ptr<Hands> make_widget_hands() {
    return std::make_unique<WidgetHands>();
}

}  // namespace stockbook::test
