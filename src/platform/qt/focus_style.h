#pragma once

#include <QProxyStyle>

namespace stockbook::qt {

// The application's style, over the desktop's: every control that has the focus shows it plainly, however the focus
// came there, in our windows and in Qt's own dialogs alike.
class FocusStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void polish(QWidget* widget) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};

}  // namespace stockbook::qt
