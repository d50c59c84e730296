#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPrinter>
#include <QUrl>

#include "platform/qt/window_view.h"
#include "platform/screen.h"

namespace stockbook::qt {

// The screen in Qt Widgets. There is one at a time.
class QtScreen : public Screen, public Stage {
public:
    QtScreen();
    ~QtScreen() override;

    void show(Window& window) override;
    void remove(Window& window) override;
    void wait_for(Window& dialog) override;

    void notice(std::string_view title, std::string_view text) override;
    Answer ask(const Question& question) override;
    std::optional<std::string> choose_file(const FileRequest& request) override;

    bool browse(const std::string& address) override;
    bool print(const Printout& printout, const MayWrite& may_write) override;
    bool write_pdf(const Printout& printout, const std::string& path) override;
    void printer_setup() override;

    void waiting(std::string_view text) override;
    void waited() override;

    void perform(const std::function<void()>& gesture) override;
    void refresh() override;
    QPageLayout page_layout() override { return page_layout_; }

    // Null for a window that is not shown.
    WindowView* view_of(const Window& window) const;

protected:
    // Shows a box or one of Qt's own dialogs, and returns its result when it has been answered.
    virtual int run_box(QDialog& box) { return box.exec(); }

private:
    class Pause;

    int show_box(QDialog& box);
    WindowView* top_view() const;
    // Shows the status of each window that shows one at once, and refreshes nothing from the windows' state; but each
    // such window's widgets that are waiting to be painted are painted with it, as they stand.
    void show_status_now(const std::function<void(WindowView&, const Desktop&)>& show);
    QPrinter& printer();

    std::unique_ptr<QApplication> application_;
    std::map<const Window*, QPointer<WindowView>> views_;
    QPageLayout page_layout_;
    // Made when it is first needed, because finding the printers can take a while.
    std::unique_ptr<QPrinter> printer_;
};

// The URL of a page whose address may be a path with backslashes; empty when there is no such file.
QUrl page_url(const std::string& address);

}  // namespace stockbook::qt
