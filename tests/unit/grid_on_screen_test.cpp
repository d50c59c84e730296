// What a drawn grid leaves on screen after each gesture. It repaints only the cells that changed, so a cell that it
// forgot keeps its old pixels, which grab() cannot show, for grab() paints everything afresh.

#include <QPainter>
#include <QScreen>

#include "platform/qt/grid_view.h"
#include "support/widget_hands.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class GridOnScreen : public testing::Test {
protected:
    GridOnScreen() {
        desk.sql(
            "insert into Tproduct (product_id, name, aboutprice, bprice) values "
            "('P1', '螺丝', '0', '8'), ('P2', '垫片', '0', '1'), ('P3', '螺母', '0', '2')");
        desk.open("w_input_input");
    }

    qt::Table& table() {
        return dynamic_cast<qt::GridView&>(*hands.view_of(desk.top()).view_of(desk.control("dw_detail"))).table();
    }

    // The window's backing store holds what was painted, and the editor, whose cursor blinks, is left out.
    bool screen_shows_the_grid() {
        QWidget& viewport = *table().viewport();
        QWidget& window = *viewport.window();
        const QPoint at = viewport.mapTo(&window, QPoint());
        QImage shown = window.screen()
                           ->grabWindow(window.winId(), at.x(), at.y(), viewport.width(), viewport.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
        QImage fresh = viewport.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QImage* image : {&shown, &fresh}) {
            for (const QObject* child : viewport.children()) {
                const auto* widget = qobject_cast<const QWidget*>(child);
                if (widget && widget->isVisible()) QPainter(image).fillRect(widget->geometry(), Qt::black);
            }
        }
        return !shown.isNull() && shown == fresh;
    }

    WidgetHands hands;
    Desk desk{hands};
};

TEST_F(GridOnScreen, EveryGestureLeavesTheGridAsItWouldBeDrawnAfresh) {
    DataWidget& lines = desk.control("dw_detail");
    const std::vector<std::pair<const char*, std::function<void()>>> gestures{
        {"a product", [&] { desk.type("dw_detail", 1, "product_id", "P1"); }},
        {"a quantity, which changes the amount", [&] { desk.type("dw_detail", 1, "qty", "3"); }},
        {"a new line", [&] { hands.key(desk.top(), Qt::Key_F2); }},
        {"a second product", [&] { desk.type("dw_detail", 2, "product_id", "P2"); }},
        {"up", [&] { hands.key(desk.top(), Qt::Key_Up); }},
        {"a click on a line", [&] { hands.click_row(lines, 2, false); }},
        {"a line picked with Ctrl", [&] { hands.click_row(lines, 1, true); }},
        {"a deleted line", [&] { hands.key(desk.top(), Qt::Key_Delete, Qt::ControlModifier); }},
        {"away from the grid", [&] { hands.key(desk.top(), Qt::Key_Tab); }},
    };
    ASSERT_TRUE(screen_shows_the_grid());
    for (const auto& [name, gesture] : gestures) {
        gesture();
        EXPECT_TRUE(screen_shows_the_grid()) << name;
    }
    EXPECT_EQ(lines.rowcount(), 1);
}

}  // namespace
}  // namespace stockbook::test
