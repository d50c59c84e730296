#include "platform/qt/reported.h"

#include <QTimer>

namespace stockbook::qt {
namespace {

// A cell that cannot be read fails again at every repaint, also behind the notice that reports it.
bool pending = false;

// Lets the next report through once this one has been shown, or dropped along with its context.
struct Pending {
    Pending() { pending = true; }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() { pending = false; }
};

}  // namespace

void report_later(const QObject& context, Desktop& desktop, std::exception_ptr error) {
    if (pending) return;
    QTimer::singleShot(0, &context, [&desktop, error, shown = std::make_shared<Pending>()] {
        desktop.guarded([&error] { std::rethrow_exception(error); });
    });
}

}  // namespace stockbook::qt
