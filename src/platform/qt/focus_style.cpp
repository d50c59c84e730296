#include "platform/qt/focus_style.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace stockbook::qt {
namespace {

// Two pixels of the selection's colour, just inside the control's edge.
void draw_focus_line(QPainter& painter, const QStyleOption& option, int inset) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(option.palette.highlight().color(), 2));
    painter.drawRect(QRectF(option.rect).adjusted(inset + 1, inset + 1, -inset - 1, -inset - 1));
    painter.restore();
}

bool has_focus(const QStyleOption& option) {
    return option.state.testFlag(QStyle::State_HasFocus);
}

}  // namespace

// A style shows the focus only in a window where a key has moved it, and here every move is made by the program.
void FocusStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element == PE_FrameFocusRect) return draw_focus_line(*painter, *option, 0);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// The style's own sign of the focus on a button, a slider, a drop-down or a spin box is a tint that is hard to see.
void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButtonBevel && has_focus(*option)) draw_focus_line(*painter, *option, 1);
}

void FocusStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    const bool framed = control == CC_Slider || control == CC_ComboBox || control == CC_SpinBox;
    if (framed && has_focus(*option)) draw_focus_line(*painter, *option, 0);
}

}  // namespace stockbook::qt
