#pragma once

#include <QString>
#include <QTextDocument>
#include <string_view>

namespace stockbook::qt {

inline QString to_qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A tool tip that shows the text as it is. Qt takes a tip that looks like markup for rich text, and a name or a file's
// path may well look so: it would paint tables and fonts, and fetch the pictures that it names.
inline QString plain_tip(const QString& text) {
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace stockbook::qt
