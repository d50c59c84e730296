#pragma once

#include <QTranslator>

namespace stockbook::qt {

// The words of Qt's own dialogs that its Chinese translation lacks, or gets wrong. Installed after that one, it is
// asked first; for any other word it answers nothing, and Qt asks on.
class ChineseWords final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override;
    bool isEmpty() const override { return false; }
};

}  // namespace stockbook::qt
