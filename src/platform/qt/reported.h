#pragma once

#include <QObject>
#include <exception>

#include "platform/desktop.h"

namespace stockbook::qt {

// Qt cannot be unwound through, and a paint or a read of a model runs outside any gesture. What escapes one is
// reported as a gesture's exception is, once the event loop is free again, and until then no other.
void report_later(const QObject& context, Desktop& desktop, std::exception_ptr error);

// What `read` gives, or an empty result when it throws.
template <class Read>
auto reported(const QObject& context, Desktop& desktop, const Read& read) -> decltype(read()) {
    try {
        return read();
    } catch (...) {
        report_later(context, desktop, std::current_exception());
        return {};
    }
}

}  // namespace stockbook::qt
