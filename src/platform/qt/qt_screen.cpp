#include "platform/qt/qt_screen.h"

#include <langinfo.h>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTranslator>
#include <clocale>
#include <iostream>

#include "platform/desktop.h"
#include "platform/file_in_place.h"
#include "platform/graphical_screen.h"
#include "platform/qt/chinese_words.h"
#include "platform/qt/files_by_name.h"
#include "platform/qt/focus_style.h"
#include "platform/qt/pages.h"
#include "platform/qt/to_qt.h"

namespace stockbook::qt {
namespace {

// Without a display Qt first warns why, then prints a page of advice and aborts. The reasons go on the one line.
void report_missing_display(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    static QStringList reasons;
    if (type != QtFatalMsg) {
        reasons << message.simplified();
        return;
    }
    std::cerr << "stockbook: 无法连接图形显示 (display)，请在桌面环境中运行，或检查 DISPLAY: "
              << reasons.join("; ").toStdString() << "\n";
    std::_Exit(1);
}

// A window's least size is that of its layout, at which every control is whole. A window manager holds a window to
// it, but without one nothing would, and the controls would overlap.
class LeastSizes final : public QObject {
public:
    using QObject::QObject;

private:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* window = event->type() == QEvent::Resize ? qobject_cast<QWidget*>(object) : nullptr;
        if (window && window->isWindow()) {
            if (const QSize least = window->size().expandedTo(window->minimumSize()); least != window->size()) {
                window->resize(least);
            }
        }
        return false;
    }
};

// Sets an environment variable for as long as it lives, and then puts back what was there.
class EnvironmentSetting {
public:
    EnvironmentSetting(const char* name, const char* value) : name_(name), was_(qEnvironmentVariableIsSet(name)) {
        if (was_) before_ = qgetenv(name);
        qputenv(name, value);
    }
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;
    ~EnvironmentSetting() { was_ ? qputenv(name_, before_) : qunsetenv(name_); }

private:
    const char* name_;
    bool was_;
    QByteArray before_;
};

// Qt's own dialogs write dates, sizes and names by the system's locale, which Qt reads from the environment once,
// when it is first asked. The program is Chinese on any machine, so it is asked now, before the application starts.
// The programs it starts keep the machine's locale.
void read_chinese_system_locale() {
    const EnvironmentSetting locale("LC_ALL", "zh_CN.UTF-8");
    const EnvironmentSetting languages("LANGUAGE", "zh_CN");
    static_cast<void>(QLocale::system());
}

// Qt hands each window title to Xlib as UTF-8, and Xlib encodes it for WM_NAME, which taskbars, older window
// managers and accessibility tools read, by the C library's character set. The application has just set the C
// library's locale from the environment; where that names plain ASCII (C, POSIX), another character set, or a locale
// that the machine lacks, which leaves C, Xlib would take each byte of UTF-8 for a character of Latin-1, and label
// the garble STRING. Characters are UTF-8 in this program whatever the machine's language, so the character set is
// made so; numbers, dates and messages keep the machine's locale.
void encode_characters_as_utf8() {
    const std::string_view characters = nl_langinfo(CODESET);
    if (characters == "UTF-8") return;
    // The C library has C.UTF-8 built in, whatever locales the machine has.
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::unique_ptr<QApplication> start_application() {
    static int argc = 1;
    static std::string name = "stockbook";
    static std::array<char*, 2> argv{name.data()};
    const QtMessageHandler usual = qInstallMessageHandler(report_missing_display);
    read_chinese_system_locale();
    auto application = std::make_unique<QApplication>(argc, argv.data());
    qInstallMessageHandler(usual);
    encode_characters_as_utf8();

    QApplication::setStyle(new FocusStyle);
    application->installEventFilter(new LeastSizes(application.get()));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* chinese = new QTranslator(application.get());
    if (chinese->load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(chinese);
    }
    QApplication::installTranslator(new ChineseWords(application.get()));
    // One face for digits and characters alike, so that they share a baseline.
    if (const QString family = "WenQuanYi Micro Hei"; QFontDatabase::hasFamily(family)) {
        QApplication::setFont(QFont(family, std::max(10, QApplication::font().pointSize())));
    }
    return application;
}

struct MessageBox : QMessageBox {
    MessageBox(Icon icon, std::string_view title, std::string_view text, StandardButtons buttons, QWidget* parent)
        : QMessageBox(icon, to_qt(title), to_qt(text), buttons, parent) {
        // A text may quote a product code, and that must not be taken for markup. The box sizes itself to the
        // text, and wraps a long one; a least width of its label would keep it from doing so.
        setTextFormat(Qt::PlainText);
        keep_room_for_the_title();
    }

    // A window manager draws the title over the box in a bold face, beside the program's icon and up to three
    // buttons, each about a line of text square, with margins between, and cuts a title that lacks the room. Qt
    // widens a box for its title by too little for that, so a notice of a few words showed "…" for its title.
    void keep_room_for_the_title() {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!grid) return;
        QFont bold = font();
        bold.setBold(true);
        constexpr int lines_beside_the_title = 8;
        const int width = QFontMetrics(bold).horizontalAdvance(windowTitle()) +
                          lines_beside_the_title * fontMetrics().height() - grid->contentsMargins().left() -
                          grid->contentsMargins().right();
        grid->addItem(new QSpacerItem(width, 0), grid->rowCount(), 0, 1, grid->columnCount());
    }
};

// Qt's page setup stacks the paper, the orientation beside the margins, and the pages per sheet, and stands 510
// pixels tall, taller than a screen at twice the scale of 1000 pixels has room for. Here the pages per sheet go under
// the orientation and the margins, which stand side by side, with the preview of the page beside them all. The
// layout is known by its names; one that is not found is left as Qt has it.
void lay_out_in_three_columns(QPageSetupDialog& dialog) {
    auto* grid = dialog.findChild<QGridLayout*>("gridLayout_3");
    auto* units = dialog.findChild<QLayout*>("horizontalLayout_4");
    auto* paper = dialog.findChild<QWidget*>("groupBox_2");
    auto* orientation = dialog.findChild<QWidget*>("groupBox_3");
    auto* margins = dialog.findChild<QWidget*>("groupBox");
    auto* pages_per_sheet = dialog.findChild<QWidget*>("pagesPerSheetButtonGroup");
    auto* preview = dialog.findChild<QWidget*>("preview");
    if (!grid || !units || !paper || !orientation || !margins || !pages_per_sheet || !preview) return;
    for (QWidget* part : {paper, orientation, margins, pages_per_sheet, preview}) {
        if (grid->indexOf(part) < 0) return;
    }
    if (grid->indexOf(units) < 0) return;
    grid->removeItem(units);
    for (QWidget* part : {paper, orientation, margins, pages_per_sheet, preview}) grid->removeWidget(part);
    grid->addLayout(units, 0, 0, 1, 3);
    grid->addWidget(paper, 1, 0, 1, 3);
    grid->addWidget(orientation, 2, 0);
    grid->addWidget(margins, 2, 1);
    grid->addWidget(pages_per_sheet, 3, 0, 1, 2);
    grid->addWidget(preview, 2, 2, 2, 1);
}

// A dialog of Qt's own takes at most the room that the screen has. One that the screen cannot hold whole, such as the
// file dialog at twice the scale of a small laptop, shows its parts in a frame that scrolls, so that each button can
// be reached. A notice sizes itself to its text.
void fit_to_screen(QDialog& box) {
    if (qobject_cast<QMessageBox*>(&box) || !box.layout()) return;
    const QSize most = box.screen()->availableGeometry().size() * 0.94;
    const QSize least = box.minimumSizeHint();
    if (least.width() > most.width() || least.height() > most.height()) {
        auto* parts = new QWidget;
        // A widget takes a layout over from the widget that has it, with all that it holds.
        parts->setLayout(box.layout());
        auto* scroller = new QScrollArea;
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setWidget(parts);
        auto* frame = new QVBoxLayout(&box);
        frame->setContentsMargins({});
        frame->addWidget(scroller);
        box.setMinimumSize(least.boundedTo(most));
    }
    const QSize wanted = box.testAttribute(Qt::WA_Resized) ? box.size() : box.sizeHint();
    box.resize(wanted.boundedTo(most).expandedTo(box.minimumSizeHint().boundedTo(most)));
}

}  // namespace

// The wait cursor is lifted for as long as it is the clerk's turn.
class QtScreen::Pause {
public:
    explicit Pause(QtScreen& screen) {
        screen.refresh();
        for (; QApplication::overrideCursor(); ++lifted_) QApplication::restoreOverrideCursor();
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
    ~Pause() {
        for (; lifted_ > 0; --lifted_) QApplication::setOverrideCursor(Qt::WaitCursor);
    }

private:
    int lifted_ = 0;
};

QtScreen::QtScreen()
    : application_(start_application()),
      page_layout_(QPageSize(QPageSize::A4), QPageLayout::Portrait, {12, 12, 12, 12}, QPageLayout::Millimeter) {}

QtScreen::~QtScreen() {
    for (const auto& [window, view] : views_) delete view.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

WindowView* QtScreen::view_of(const Window& window) const {
    const auto found = views_.find(&window);
    return found == views_.end() ? nullptr : found->second.data();
}

WindowView* QtScreen::top_view() const {
    if (views_.empty()) return nullptr;
    const auto& windows = views_.begin()->first->desktop().windows();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (WindowView* view = view_of(**window)) return view;
    }
    return nullptr;
}

void QtScreen::show(Window& window) {
    WindowView* view = view_of(window);
    if (!view) {
        view = new WindowView(window, *this, window.look().modal ? top_view() : nullptr);
        views_[&window] = view;
    }
    view->setWindowState(view->windowState() & ~Qt::WindowMinimized);
    view->show();
    view->raise();
    view->activateWindow();
    refresh();
}

// Its own handler may still be running, so the view is not deleted here and now.
void QtScreen::remove(Window& window) {
    WindowView* view = view_of(window);
    if (!view) return;
    views_.erase(&window);
    view->hide();
    view->deleteLater();
    if (QWidget* next = top_view()) next->activateWindow();
}

void QtScreen::wait_for(Window& dialog) {
    const Pause pause(*this);
    QEventLoop loop;
    QObject::connect(view_of(dialog), &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void QtScreen::perform(const std::function<void()>& gesture) {
    // What an input method is still composing belongs to the edit that the gesture is about to commit, and must be
    // there before the gesture moves the one editor of a grid to another cell, where the input method would go on
    // composing. Some input methods hand it over when asked to commit, others only when reset.
    QGuiApplication::inputMethod()->commit();
    QGuiApplication::inputMethod()->reset();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    gesture();
    QApplication::restoreOverrideCursor();
    refresh();
}

// A wait that lasts as long as a clerk notices shows in the status lines and by the busy cursor, which the press has
// set already; a wait outside any press sets it too. The windows cannot be refreshed, since their work is under way.
void QtScreen::waiting(std::string_view text) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string shown(text);
    show_status_now([&shown](WindowView& view, const Desktop&) { view.show_status_now(shown, StatusLook::waiting); });
}

// The status that stands behind the wait comes back, at once: the press may go on working for a while.
void QtScreen::waited() {
    show_status_now([](WindowView& view, const Desktop& desktop) {
        view.show_status_now(desktop.status(), desktop.status_is_done() ? StatusLook::done : StatusLook::reason);
    });
    QApplication::restoreOverrideCursor();
}

void QtScreen::show_status_now(const std::function<void(WindowView&, const Desktop&)>& show) {
    const WindowView* top = top_view();
    for (const auto& [window, view] : views_) {
        if (view && (view == top || window->look().is_main)) show(*view, window->desktop());
    }
}

void QtScreen::refresh() {
    const QWidget* top = top_view();
    for (const auto& [window, view] : views_) {
        const bool shows_status = view == top || window->look().is_main;
        const Desktop& desktop = window->desktop();
        view->refresh(shows_status ? desktop.status() : "", desktop.status_is_done());
    }
}

int QtScreen::show_box(QDialog& box) {
    const Pause pause(*this);
    fit_to_screen(box);
    const int result = run_box(box);
    if (QWidget* top = top_view()) top->activateWindow();
    return result;
}

void QtScreen::notice(std::string_view title, std::string_view text) {
    MessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, top_view());
    show_box(box);
}

Answer QtScreen::ask(const Question& question) {
    MessageBox box(QMessageBox::Question, question.title, question.text, QMessageBox::Yes | QMessageBox::No,
                   top_view());
    if (question.can_cancel) box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    switch (show_box(box)) {
        case QMessageBox::Yes: return Answer::yes;
        case QMessageBox::No: return Answer::no;
        default: return Answer::cancel;
    }
}

std::optional<std::string> QtScreen::choose_file(const FileRequest& request) {
    const QStringList filter = to_qt(request.filter).split(',');
    FilesByName names;
    QFileDialog dialog(top_view(), to_qt(request.title), {}, filter.front());
    names.cover(dialog);
    if (request.save_as.empty()) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QFileInfo(filter.back()).suffix());
        dialog.selectFile(to_qt(request.save_as));
    }
    if (show_box(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

QUrl page_url(const std::string& address) {
    const QFileInfo page(to_qt(local_page(address)));
    return page.isFile() ? QUrl::fromLocalFile(page.absoluteFilePath()) : QUrl();
}

bool QtScreen::browse(const std::string& address) {
    const QUrl url = page_url(address);
    return !url.isEmpty() && QDesktopServices::openUrl(url);
}

QPrinter& QtScreen::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageLayout(page_layout_);
    }
    return *printer_;
}

bool QtScreen::print(const Printout& printout, const MayWrite& may_write) {
    printer().setPageRanges({});
    FilesByName names;
    QPrintDialog dialog(&printer(), top_view());
    names.cover(dialog);
    if (show_box(dialog) != QDialog::Accepted) return false;
    const QString file = printer().outputFileName();
    if (!file.isEmpty() && !may_write(file.toStdString())) return false;
    page_layout_ = printer().pageLayout();
    printer().setDocName(to_qt(printout.title));
    printer().setFullPage(true);
    const auto print_on = [&](const QString& path) {
        printer().setOutputFileName(path);
        return Pages(printout, page_layout_).print_on(printer());
    };
    const bool printed =
        file.isEmpty()
            ? print_on(file)
            : write_in_place(file.toStdString(), [&](const std::string& beside) { return print_on(to_qt(beside)); });
    printer().setOutputFileName(file);
    printer().setFullPage(false);
    if (printed) return true;
    notice("提示", "打印失败！");
    return false;
}

bool QtScreen::write_pdf(const Printout& printout, const std::string& path) {
    return write_in_place(path, [&](const std::string& beside) {
        QPdfWriter writer(to_qt(beside));
        writer.setTitle(to_qt(printout.title));
        writer.setPageLayout({page_layout_.pageSize(), page_layout_.orientation(), {}});
        return Pages(printout, page_layout_).print_on(writer);
    });
}

void QtScreen::printer_setup() {
    FilesByName names;
    QPageSetupDialog dialog(&printer(), top_view());
    names.cover(dialog);
    lay_out_in_three_columns(dialog);
    if (show_box(dialog) == QDialog::Accepted) page_layout_ = printer().pageLayout();
}

}  // namespace stockbook::qt

std::unique_ptr<stockbook::Screen> stockbook::open_graphical_screen() {
    return std::make_unique<qt::QtScreen>();
}
